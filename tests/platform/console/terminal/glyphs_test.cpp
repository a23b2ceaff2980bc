// The screen in the terminal's character set, and the terminals refused by their TERM:
// UTF-8 as the code page's glyphs, a set that has some of them through iconv, ASCII
// look-alikes for the rest, one byte per cell so that the screen keeps its columns.
#include <gtest/gtest.h>

#include <string>

#include "platform/console/cp437.h"
#include "platform/console/terminal/glyphs.h"
#include "platform/console/terminal/renderer.h"
#include "platform/console/terminal/terminal_check.h"

namespace tondel {
namespace {

using platform::glyphTableFor;

TEST(TerminalGlyphs, EachCharacterSetGetsItsOwnBytes) {
    const auto utf8 = glyphTableFor("UTF-8");
    const auto latin1 = glyphTableFor("ISO-8859-1");
    const auto ascii = glyphTableFor("ANSI_X3.4-1968");
    const auto unknown = glyphTableFor("no such character set");
    struct Case {
        std::uint8_t cell;
        const char* utf8;
        const char* latin1;
        const char* ascii;
    };
    // clang-format off
    const Case cases[] = {
        {'A',  "A",   "A",    "A"},
        {0x82, "é",   "\xE9", "e"},   // in Latin-1, not in ASCII
        {0xF8, "°",   "\xB0", "o"},
        {0xC4, "─",   "-",    "-"},   // box lines in neither
        {0xDA, "┌",   "+",    "+"},
        {0xBA, "║",   "|",    "|"},
        {0xDB, "█",   "#",    "#"},   // the big digits' blocks
        {0xDC, "▄",   "_",    "_"},
        {0x10, "►",   ">",    ">"},   // the transport buttons' arrows
        {0x1E, "▲",   "^",    "^"},
        {0xFE, "■",   "#",    "#"},
    };
    // clang-format on
    for (const Case& c : cases) {
        EXPECT_EQ(utf8[c.cell], c.utf8) << int{c.cell};
        EXPECT_EQ(latin1[c.cell], c.latin1) << int{c.cell};
        EXPECT_EQ(ascii[c.cell], c.ascii) << int{c.cell};
        EXPECT_EQ(unknown[c.cell], c.ascii) << int{c.cell};
    }
    EXPECT_TRUE(platform::isUtf8("utf8"));
    EXPECT_FALSE(platform::isUtf8("ISO-8859-15"));
}

TEST(TerminalGlyphs, OutsideUtf8EveryCellIsOneByteAndAsciiStaysAscii) {
    for (const char* codeset : {"ANSI_X3.4-1968", "ISO-8859-1", "KOI8-R", "EUC-JP"}) {
        const auto table = glyphTableFor(codeset);
        for (int cell = 0; cell < 256; ++cell) {
            const std::string& glyph = table[static_cast<std::size_t>(cell)];
            ASSERT_EQ(glyph.size(), 1u) << codeset << " cell " << cell;
            if (std::string_view(codeset) == "ANSI_X3.4-1968") {
                EXPECT_LT(static_cast<unsigned char>(glyph[0]), 0x80) << cell;
                EXPECT_GE(static_cast<unsigned char>(glyph[0]), 0x20) << cell;
            }
        }
    }
}

TEST(TerminalGlyphs, TheRendererDrawsInTheCharacterSet) {
    platform::Screen screen(25);
    for (int cell = 0; cell < 256; ++cell) {
        screen.put(cell / 80, cell % 80, {static_cast<std::uint8_t>(cell), 0x07});
    }
    platform::Renderer ascii(platform::ColourDepth::Indexed256, "ANSI_X3.4-1968");
    const std::string frame = ascii.render(screen, {25, 80});
    for (char c : frame) ASSERT_LT(static_cast<unsigned char>(c), 0x80);
    EXPECT_NE(frame.find("+-+"), std::string::npos) << "cells C3h-C5h: ├─┼ as +-+";
    const std::string notice = ascii.render(screen, {20, 60});
    EXPECT_NE(notice.find("Tondel needs at least 80x20"), std::string::npos);
}

TEST(TerminalCheck, TerminalsThatCannotShowTheScreenAreRefused) {
    EXPECT_EQ(platform::terminalRefusal(nullptr).value_or(""),
              "TERM is not set: the terminal's type is needed to show the player's screen");
    EXPECT_TRUE(platform::terminalRefusal(""));
    EXPECT_TRUE(platform::terminalRefusal("dumb"));
    for (const char* term : {"xterm-256color", "tmux-256color", "linux", "vt100", "screen"}) {
        EXPECT_FALSE(platform::terminalRefusal(term)) << term;
    }
}

}  // namespace
}  // namespace tondel
