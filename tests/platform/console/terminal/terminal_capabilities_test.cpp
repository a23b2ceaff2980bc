// The terminal's capabilities: chosen from what its terminfo entry has, and read from the
// machine's terminfo for a few terminals every Debian system describes.
#include <gtest/gtest.h>

#include "platform/console/terminal/terminal_capabilities.h"

namespace tondel::platform {
namespace {

TEST(TerminalCapabilities, ChosenFromTheEntry) {
    TerminfoEntry xterm{"\x1b[?1049h",        "\x1b[?1049l", "\x1b[?25l",
                        "\x1b[?12l\x1b[?25h", "\x1b[<",      8};
    const TerminalCapabilities full = capabilitiesOf(xterm);
    EXPECT_TRUE(full.known);
    EXPECT_EQ(full.enterAlternate, "\x1b[?1049h");
    EXPECT_EQ(full.showCursor, "\x1b[?12l\x1b[?25h");
    EXPECT_EQ(full.colours, 8);
    EXPECT_TRUE(full.mouse);

    // What an entry lacks is done without: no alternate screen, no cursor hiding, no mouse.
    const TerminalCapabilities bare = capabilitiesOf(TerminfoEntry{});
    EXPECT_EQ(bare.enterAlternate, "");
    EXPECT_EQ(bare.leaveAlternate, "");
    EXPECT_EQ(bare.hideCursor, "");
    EXPECT_EQ(bare.colours, std::nullopt);
    EXPECT_FALSE(bare.mouse);
    // Half a pair is no pair: entering with no way back would strand the shell's screen.
    const TerminalCapabilities half = capabilitiesOf(TerminfoEntry{"\x1b[?1049h", nullptr});
    EXPECT_EQ(half.enterAlternate, "");

    // Padding is for the terminfo library's delays, not for the terminal.
    const TerminalCapabilities padded =
        capabilitiesOf(TerminfoEntry{"\x1b[?1049h$<5>", "$<2/>\x1b[?1049l", nullptr, nullptr});
    EXPECT_EQ(padded.enterAlternate, "\x1b[?1049h");
    EXPECT_EQ(padded.leaveAlternate, "\x1b[?1049l");
}

TEST(TerminalCapabilities, ReadFromTerminfo) {
    if (!terminalCapabilities("linux").known) GTEST_SKIP() << "a build without terminfo";
    const TerminalCapabilities linux = terminalCapabilities("linux");
    EXPECT_FALSE(linux.mouse) << "the Linux console sends no xterm mouse reports";
    EXPECT_EQ(linux.colours, 8);
    const TerminalCapabilities xterm = terminalCapabilities("xterm-256color");
    EXPECT_TRUE(xterm.mouse);
    EXPECT_EQ(xterm.colours, 256);
    EXPECT_EQ(xterm.enterAlternate, "\x1b[?1049h\x1b[22;0;0t");
    EXPECT_EQ(terminalCapabilities("vt100").enterAlternate, "");  // it has no second screen

    // Unknown to terminfo, or unnamed: an xterm, as before.
    for (const char* term : {"xterm-of-nowhere", "", static_cast<const char*>(nullptr)}) {
        const TerminalCapabilities guessed = terminalCapabilities(term);
        EXPECT_FALSE(guessed.known);
        EXPECT_TRUE(guessed.mouse);
        EXPECT_EQ(guessed.enterAlternate, "\x1b[?1049h");
    }
}

}  // namespace
}  // namespace tondel::platform
