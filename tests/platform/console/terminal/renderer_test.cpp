// The terminal renderer and palette: what is sent for small changes, centring, the notice
// of a terminal too small, full redraws, and the colours chosen for the terminal.
#include <gtest/gtest.h>

#include <string>

#include "platform/console/cp437.h"
#include "platform/console/terminal/palette.h"
#include "platform/console/terminal/renderer.h"

namespace tondel {
namespace {

using platform::Cell;
using platform::ColourDepth;
using platform::Renderer;
using platform::Screen;
using platform::TerminalSize;

// The initialiser gives rows first and columns second, the reverse of the order in the name.
constexpr TerminalSize k80x25{25, 80};

// The cast matters for code page characters: '\xC9' may be negative as a char, and has to become
// cell 0xC9. The attribute holds the foreground in its low four bits, the background in the next
// three and blink in the top bit, so the default 0x07 is light grey on black.
void put(Screen& screen, int row, int column, char character, std::uint8_t attribute = 0x07) {
    screen.put(row, column, Cell{static_cast<std::uint8_t>(character), attribute});
}

// A renderer that has already shown the blank screen.
struct Shown {
    explicit Shown(ColourDepth depth = ColourDepth::Indexed256, TerminalSize terminal = k80x25)
        : renderer(depth), size(terminal) {
        // The first frame, with its clear and every cell, is thrown away here. It leaves the
        // renderer's colours at light grey on black, which is why the strings expected later name
        // a colour only where it differs from 0x07.
        renderer.render(screen, size);
    }
    std::string render() { return renderer.render(screen, size); }
    Screen screen{25};
    Renderer renderer;
    TerminalSize size;
};

TEST(TerminalRenderer, FirstFrameDrawsEveryCellThenNothingUntilAChange) {
    Screen screen(20);
    put(screen, 0, 0, 'T');
    screen.put(19, 79, Cell{0xDB, 0x1E});  // full block, yellow on blue
    Renderer renderer(ColourDepth::Indexed256);
    // A terminal of exactly 20 rows and 80 columns is still large enough, so the screen is drawn
    // and not the notice.
    const std::string first = renderer.render(screen, {20, 80});
    EXPECT_TRUE(first.starts_with("\x1b[0m\x1b[2J")) << first;
    EXPECT_NE(first.find("\x1b[H\x1b[38;5;248;48;5;16mT "), std::string::npos);
    EXPECT_NE(first.find("\x1b[20H"), std::string::npos);
    // Attribute 0x1E splits into foreground 14, palette entry 227, and background 1, entry 19. The
    // frame ends with the glyph itself: no reset or cursor move follows the last cell.
    EXPECT_TRUE(first.ends_with("\x1b[38;5;227;48;5;19m█")) << first;
    EXPECT_EQ(renderer.render(screen, {20, 80}), "");
}

TEST(TerminalRenderer, SmallChangesSendOnlyTheCells) {
    struct Change {
        int row, column;
        char character;
        std::uint8_t attribute;
    };
    struct Case {
        const char* name;
        std::vector<Change> changes;
        std::string expected;
    };
    // Rows and columns are 0-based in the changes and 1-based in the sequences, so row 3, column
    // 10 is sent as 4;11, and a column of 1 is left out. Moves count from where the last glyph
    // left the cursor: after A in column 10 it stands in column 11, so column 30 is 19 steps
    // right, and column 11 two rows lower is a plain step down. One blank between two changes
    // costs a single byte, less than any cursor move.
    const Case cases[] = {
        {"one cell: a cursor move and the cell", {{3, 10, 'A', 0x07}}, "\x1b[4;11HA"},
        {"top left corner", {{0, 0, 'A', 0x07}}, "\x1b[HA"},
        {"neighbours in one run", {{3, 10, 'A', 0x07}, {3, 11, 'B', 0x07}}, "\x1b[4;11HAB"},
        {"a short gap is rewritten", {{3, 10, 'A', 0x07}, {3, 12, 'B', 0x07}}, "\x1b[4;11HA B"},
        {"a long gap is skipped", {{3, 10, 'A', 0x07}, {3, 30, 'B', 0x07}}, "\x1b[4;11HA\x1b[19CB"},
        {"next row: a new position",
         {{3, 10, 'A', 0x07}, {4, 2, 'B', 0x07}},
         "\x1b[4;11HA\x1b[5;3HB"},
        {"the cell below: a step down",
         {{3, 10, 'A', 0x07}, {5, 11, 'B', 0x07}},
         "\x1b[4;11HA\x1b[2BB"},
        {"only the foreground changes", {{3, 10, 'A', 0x0E}}, "\x1b[4;11H\x1b[38;5;227mA"},
        {"only the background changes", {{3, 10, 'A', 0x17}}, "\x1b[4;11H\x1b[48;5;19mA"},
        {"blink on, then off again",
         {{3, 10, 'A', 0x87}, {3, 11, 'B', 0x07}},
         "\x1b[4;11H\x1b[5mA\x1b[25mB"},
        {"a gap in another colour is not rewritten",
         {{3, 10, 'A', 0x07}, {3, 11, ' ', 0x70}, {3, 12, 'B', 0x07}},
         "\x1b[4;11HA\x1b[38;5;16;48;5;248m \x1b[38;5;248;48;5;16mB"},
        {"after the last column the cursor is placed again",
         {{3, 79, 'A', 0x07}, {4, 0, 'B', 0x07}},
         "\x1b[4;80HA\x1b[5HB"},
        {"code page glyphs as UTF-8", {{0, 5, '\xC9', 0x07}, {0, 6, '\x10', 0x07}}, "\x1b[1;6H╔►"},
    };
    for (const Case& c : cases) {
        // Each case starts from a new renderer, since the cursor position and colours left by one
        // case would alter the bytes of the next.
        Shown shown;
        for (const Change& change : c.changes) {
            put(shown.screen, change.row, change.column, change.character, change.attribute);
        }
        EXPECT_EQ(shown.render(), c.expected) << c.name;
        // A second render without changes must be empty, which shows that the renderer recorded
        // the cells it had just sent.
        EXPECT_EQ(shown.render(), "") << c.name;
    }
}

TEST(TerminalRenderer, UnchangedCellsInAnotherColourBetweenTwoChangesAreSkipped) {
    Shown shown;
    put(shown.screen, 0, 1, 'b', 0x01);  // blue
    put(shown.screen, 0, 2, 'c', 0x01);
    // This puts the blue cells on the terminal. Without it they would still be pending and would
    // be sent along with X and Y.
    shown.render();
    put(shown.screen, 0, 0, 'X', 0x04);  // red
    put(shown.screen, 0, 3, 'Y', 0x04);
    // Rewriting "bc" would be shorter than the step over it, but would draw it red.
    EXPECT_EQ(shown.render(), "\x1b[H\x1b[38;5;124mX\x1b[2CY");
}

TEST(TerminalRenderer, SixteenColourTerminal) {
    Shown shown(ColourDepth::Ansi16);
    put(shown.screen, 1, 1, 'A', 0x1E);  // yellow on blue
    put(shown.screen, 1, 2, 'B', 0x4C);  // bright red on red
    put(shown.screen, 1, 3, 'C', 0x06);  // brown on black
    // The code page's colours and the ANSI ones number red and blue the other way round: blue is 1
    // here but 4 in 44, red is 4 here but 1 in 41. Foregrounds from 8 up use the 90s, so 14
    // becomes 93.
    EXPECT_EQ(shown.render(), "\x1b[2;2H\x1b[93;44mA\x1b[91;41mB\x1b[33;40mC");
}

TEST(TerminalRenderer, ScreenIsCentredInALargerTerminal) {
    Shown shown(ColourDepth::Indexed256, {29, 120});
    put(shown.screen, 0, 0, 'A');
    put(shown.screen, 24, 79, 'B');
    // The margins are (29 - 25) / 2 = 2 rows and (120 - 80) / 2 = 20 columns. The last cell, row
    // 24 and column 79, therefore lands on 27;100 counted from 1.
    EXPECT_EQ(shown.render(), "\x1b[3;21HA\x1b[27;100HB");
    const auto area = platform::centredArea({29, 120}, 25);
    EXPECT_EQ(area.top, 2);
    EXPECT_EQ(area.left, 20);
    // An odd spare column stays on the right, as the division rounds down.
    EXPECT_EQ(platform::centredArea({25, 81}, 25).left, 0);
}

TEST(TerminalRenderer, TooSmallTerminalShowsTheNoticeUntilItGrows) {
    Shown shown;
    put(shown.screen, 0, 0, 'A');
    // One column short is enough for the notice, though the rows would do.
    const std::string notice = shown.renderer.render(shown.screen, {25, 79});
    EXPECT_EQ(notice, "\x1b[0m\x1b[2J\x1b[HTondel needs at least 80×20");
    EXPECT_EQ(shown.renderer.render(shown.screen, {25, 79}), "");
    put(shown.screen, 0, 1, 'B');
    EXPECT_EQ(shown.renderer.render(shown.screen, {25, 79}), "") << "changes wait";
    EXPECT_EQ(shown.renderer.render(shown.screen, {19, 100}), notice) << "resized, still small";
    // Narrower than the notice: it is cut to the terminal's width.
    EXPECT_EQ(shown.renderer.render(shown.screen, {10, 26}),
              "\x1b[0m\x1b[2J\x1b[HTondel needs at least 80×2");
    const std::string grown = shown.renderer.render(shown.screen, k80x25);
    // The size is that of the very first frame, yet everything is drawn again, because the notice
    // has replaced the screen. B, put while the notice was up, appears now.
    EXPECT_TRUE(grown.starts_with("\x1b[0m\x1b[2J\x1b[H\x1b[38;5;248;48;5;16mAB ")) << grown;
    EXPECT_EQ(platform::smallTerminalNotice(20), "Tondel needs at least 80×20");
}

TEST(TerminalRenderer, ATerminalShrunkBelowTheScreenShowsTheWindowsRows) {
    // A screen of 50 rows, taken in a tall terminal, in one of 80×25 afterwards: its first
    // 24 rows, and its last row (the help line) on the terminal's last.
    Screen screen(50);
    // The three marks stand for a row shown in its own place, a row hidden between the 24th and
    // the last, and the last row, which moves up from 49 to the terminal's row 24.
    put(screen, 19, 0, 'W');
    put(screen, 30, 0, 'Q');
    put(screen, 49, 0, 'L');
    Renderer renderer(ColourDepth::Indexed256);
    const std::string drawn = renderer.render(screen, k80x25);
    EXPECT_TRUE(drawn.starts_with("\x1b[0m\x1b[2J\x1b[H")) << drawn.substr(0, 20);
    EXPECT_NE(drawn.find("\x1b[20HW"), std::string::npos);
    EXPECT_NE(drawn.find("\x1b[25HL"), std::string::npos);
    EXPECT_EQ(drawn.find('Q'), std::string::npos) << "row 30 is not shown";
    EXPECT_EQ(drawn.find("\x1b[26H"), std::string::npos);
    // Changes to rows not shown send nothing; those shown go to their place.
    put(screen, 30, 1, 'q');
    EXPECT_EQ(renderer.render(screen, k80x25), "");
    put(screen, 49, 1, 'l');
    put(screen, 23, 5, 'v');
    // Output goes from top to bottom whatever the order of the puts, so v comes before l.
    EXPECT_EQ(renderer.render(screen, k80x25), "\x1b[24;6Hv\x1b[25;2Hl");
    // Fewer rows than the window's: the notice.
    EXPECT_EQ(renderer.render(screen, {19, 80}), "\x1b[0m\x1b[2J\x1b[HTondel needs at least 80×20");
    // Clicks are placed on the rows shown, from the terminal's top.
    const platform::ScreenArea area = platform::centredArea({25, 100}, 50);
    EXPECT_EQ(area.top, 0);
    EXPECT_EQ(area.left, 10);
    // The area counts the rows shown, not the 50 of the screen.
    EXPECT_EQ(area.rows, 25);
}

TEST(TerminalRenderer, ResizeAndInvalidateRedrawEverything) {
    Shown shown;
    put(shown.screen, 10, 10, 'Z');
    EXPECT_EQ(shown.render(), "\x1b[11;11HZ");
    const std::string resized = shown.renderer.render(shown.screen, {25, 90});
    EXPECT_TRUE(resized.starts_with("\x1b[0m\x1b[2J")) << resized;
    // The left margin is (90 - 80) / 2 = 5, so row 10 begins at 11;6. Z itself follows within that
    // run and gets no position of its own.
    EXPECT_NE(resized.find("\x1b[11;6H"), std::string::npos) << "rows start at column 5";
    EXPECT_NE(resized.find('Z'), std::string::npos);
    shown.renderer.invalidate();
    const std::string again = shown.renderer.render(shown.screen, {25, 90});
    // Invalidating at an unchanged size gives the same bytes as the resize did, the clear
    // included.
    EXPECT_EQ(again, resized);
}

TEST(TerminalPalette, DepthFromTheEnvironment) {
    struct Case {
        const char* colorterm;
        const char* term;
        ColourDepth depth;
    };
    // A COLORTERM of truecolor or 24bit is enough whatever TERM says, even when TERM is empty.
    // With COLORTERM empty the name in TERM decides, and a plain xterm gets sixteen colours.
    const Case cases[] = {
        {"", "tmux-256color", ColourDepth::Indexed256},
        {"", "xterm-256color", ColourDepth::Indexed256},
        {"truecolor", "xterm", ColourDepth::Indexed256},
        {"24bit", "", ColourDepth::Indexed256},
        {"", "xterm-direct", ColourDepth::Indexed256},
        {"", "xterm", ColourDepth::Ansi16},
        {"", "linux", ColourDepth::Ansi16},
        {"", "", ColourDepth::Ansi16},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::colourDepthFor(c.colorterm, c.term), c.depth)
            << c.colorterm << " " << c.term;
    }
}

TEST(TerminalPalette, CgaColoursAreTheNearestXtermEntries) {
    // Black, blue, green, cyan, red, magenta, brown, light grey, then the bright eight.
    const int expected[16] = {16,  19, 34, 37, 124, 127, 130, 248,
                              240, 63, 83, 87, 203, 207, 227, 231};
    for (int colour = 0; colour < 16; ++colour) {
        EXPECT_EQ(platform::paletteIndex(colour), expected[colour]) << colour;
    }
    EXPECT_EQ(platform::foregroundParameters(ColourDepth::Ansi16, 1), "34");
    EXPECT_EQ(platform::foregroundParameters(ColourDepth::Ansi16, 4), "31");
    EXPECT_EQ(platform::foregroundParameters(ColourDepth::Ansi16, 8), "90");
    EXPECT_EQ(platform::backgroundParameters(ColourDepth::Ansi16, 3), "46");
    EXPECT_EQ(platform::backgroundParameters(ColourDepth::Indexed256, 6), "48;5;130");
}

}  // namespace
}  // namespace tondel
