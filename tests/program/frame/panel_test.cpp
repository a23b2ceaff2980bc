// The main panel: the drive record, the mixer button following BLASTER, and the fourteen
// buttons drawn at their places in their first states and colours.
#include <gtest/gtest.h>

#include "cd/cd.h"
#include "frame/frame.h"
#include "platform/console/console.h"
#include "player/player.h"
#include "support/screen_golden.h"
#include "support/screen_rig.h"

namespace tondel {
namespace {

using platform::screenText;
using testing::colourLetters;
using testing::ScreenRig;
using testing::ScreenRigOptions;

// Pressed yellow is the window's colour and pressed bright red the marked letter's.
const testing::ColourLegend kLegend = {{'Y', "GR+/W"}, {'L', "W+/W"},  {'t', "N/W"}, {'h', "R+/W"},
                                       {'g', "N+/W"},  {'G', "G+*/W"}, {'e', "G+/W"}};

// Box characters take several bytes in UTF-8, so they are repeated as strings; the fill
// constructor of std::string repeats a single char only.
std::string rep(const std::string& glyph, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += glyph;
    return out;
}
std::string letters(char letter, int n) {
    return std::string(static_cast<std::size_t>(n), letter);
}

// A button's three rows of text, from its inner width and label as shown.
std::array<std::string, 3> buttonText(int inner, const std::string& label) {
    // The label must already be padded to the inner width. Every row is then inner + 2 cells wide.
    return {"┌" + rep("─", inner) + "┐", "│" + label + "│", "└" + rep("─", inner) + "┘"};
}
// An up button's colours, with the marked letter at label index mark (-1: none).
std::array<std::string, 3> upColours(int inner, int mark = -1) {
    // The top and left edges are bright and the right and bottom ones dark. For an inner width of
    // 5 the rows are "LLLLLLt", "Ltttttt" and "Ltttttt". The mark counts label cells from 0, so 3
    // in "   Time   " is the T.
    std::string label = letters('t', inner);
    if (mark >= 0) label[static_cast<std::size_t>(mark)] = 'h';
    return {letters('L', inner + 1) + "t", "L" + label + "t", "L" + letters('t', inner + 1)};
}
// A greyed button has one colour for edges and label alike, and its marked letter does not stand
// out.
std::array<std::string, 3> greyColours(int inner) {
    const std::string all = letters('g', inner + 2);
    return {all, all, all};
}

class FramePanel : public ::testing::Test {
  protected:
    // The rig comes first because it carries the environment the set-up depends on. The port and
    // the drive record get known values beforehand, the drive ones deliberately unlike the
    // expected results, so the tests can see them replaced. The window is drawn before the buttons
    // because it blanks the rows they stand on.
    explicit FramePanel(std::string blaster = "") : rig(options(blaster)) {
        MixerBasePort() = 0;
        drive.driveNumber = 4;
        drive.doorClosed = true;
        DISPWINDOW();
        INITBOUTON(buttons, drive);
        DISPLAYBOU(buttons);
    }
    static ScreenRigOptions options(const std::string& blaster) {
        ScreenRigOptions o;
        // An empty argument leaves BLASTER unset instead of setting it to an empty value.
        if (!blaster.empty()) o.environment["BLASTER"] = blaster;
        return o;
    }
    // Rows 9 to 17 of the window, columns 15 to 62, row by row.
    void expectPanel(const std::array<std::array<std::string, 3>, 3>& text,
                     const std::array<std::array<std::string, 3>, 3>& colours) {
        for (int band = 0; band < 3; ++band) {
            for (int i = 0; i < 3; ++i) {
                // Each band of buttons is three rows high: band 2, i = 1 is row 16, the label row
                // of the bottom band.
                const int row = 9 + 3 * band + i;
                EXPECT_EQ(screenText(row, 15, 48), text[band][i]) << row;
                EXPECT_EQ(colourLetters(row, 15, 48, kLegend), colours[band][i]) << row;
            }
        }
    }
    ScreenRig rig;
    ButtonTable buttons;
    DriveState drive;
};

TEST_F(FramePanel, FourteenButtonsInTheirFirstLooks) {
    EXPECT_EQ(drive.driveNumber, -1);  // no CD extension on this machine
    EXPECT_FALSE(drive.doorClosed);
    ASSERT_EQ(buttons.size(), 14u);
    EXPECT_EQ(MixerBasePort(), 0);
    // State 1 belongs to the six buttons drawn up below and state 3 to the eight drawn grey.
    // Buttons count from 1, hence the index - 1.
    const int states[] = {1, 3, 3, 3, 3, 3, 3, 3, 1, 1, 1, 1, 1, 3};
    for (int index = 1; index <= 14; ++index) {
        EXPECT_EQ(GETETATBOU(buttons, index), states[index - 1]) << index;
    }

    std::array<std::array<std::string, 3>, 3> text;
    std::array<std::array<std::string, 3>, 3> colours;
    for (int i = 0; i < 3; ++i) {
        // Each band adds up to 48 cells, window borders included. Here that is 1 + 7 + 11 + 8 + 7
        // + 1 + 12 + 1, where the lone 1 in the middle is the gap at column 49.
        text[0][i] = "│" + buttonText(5, "  ▲  ")[i] + buttonText(9, "    ►    ")[i] +
                     buttonText(6, "  ||  ")[i] + buttonText(5, "  ■  ")[i] + " " +
                     buttonText(10, "   Time   ")[i] + "│";
        text[1][i] = "│" + buttonText(6, "  │◄  ")[i] + buttonText(6, "  ◄◄  ")[i] + " " +
                     buttonText(6, "  ►►  ")[i] + buttonText(6, "  ►│  ")[i] + " " +
                     buttonText(10, "   Mode   ")[i] + "│";
        text[2][i] = "│" + buttonText(10, "   EXit   ")[i] + " " + buttonText(8, "  Info  ")[i] +
                     buttonText(8, "SB mixer")[i] + " " + buttonText(10, "   Lock   ")[i] + "│";
        colours[0][i] = "Y" + upColours(5)[i] + greyColours(9)[i] + greyColours(6)[i] +
                        greyColours(5)[i] + "Y" + upColours(10, 3)[i] + "Y";
        colours[1][i] = "Y" + greyColours(6)[i] + greyColours(6)[i] + "Y" + greyColours(6)[i] +
                        greyColours(6)[i] + "Y" + upColours(10, 3)[i] + "Y";
        // Mark 4 is the X of "   EXit   ": the button starts at column 16 and its label at 17, so
        // the X stands at column 21, as checked below.
        colours[2][i] = "Y" + upColours(10, 4)[i] + "Y" + upColours(8, 2)[i] + greyColours(8)[i] +
                        "Y" + upColours(10, 3)[i] + "Y";
    }
    expectPanel(text, colours);
    // The letters marked in their columns.
    EXPECT_EQ(screenText(10, 54, 1), "T");
    EXPECT_EQ(screenText(16, 21, 1), "X");
    EXPECT_EQ(screenText(16, 32, 1), "I");
    EXPECT_EQ(screenText(16, 41, 1), "B");
}

TEST_F(FramePanel, PressedButtonsShowTheirDownTextColours) {
    // Greyed buttons are pressed as well, so every down colour can be seen without a sound card.
    for (int index = 1; index <= 14; ++index) NEWETATBOU(buttons, index, Down);
    DISPLAYBOU(buttons);
    struct Case {
        int row, column;  // a label cell
        char colour;
    };
    // Each cell is the first one inside a button's left edge, for example column 24 for the button
    // starting at 23. None of them holds a marked letter, so the colour read is that of the plain
    // text.
    const Case cases[] = {
        {10, 17, 'h'}, {10, 24, 'e'}, {10, 35, 'G'}, {10, 43, 'h'}, {13, 17, 'e'},
        {13, 25, 'e'}, {13, 34, 'e'}, {13, 42, 'e'}, {10, 51, 'Y'}, {13, 51, 'Y'},
        {16, 51, 'Y'}, {16, 17, 'h'}, {16, 30, 'Y'}, {16, 40, 'Y'},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(colourLetters(c.row, c.column, 1, kLegend)[0], c.colour)
            << c.row << "," << c.column;
    }
}

TEST_F(FramePanel, ClicksFindButtonsButNotTheGaps) {
    struct Case {
        int row, column;
        std::optional<std::string> key;
    };
    // A button's edges count as part of it, as (9, 16) and (11, 61) show. Info ends at column 38
    // and the mixer starts at 39 with no gap between them. Greyed buttons such as R, F and B still
    // give their key, so a key found does not mean that the button is up.
    const Case cases[] = {
        {12, 32, {}}, {13, 32, {}},  {14, 32, {}},  {13, 31, "R"}, {13, 33, "F"},
        {10, 49, {}}, {16, 28, {}},  {8, 20, {}},   {18, 20, {}},  {16, 41, "B"},
        {9, 16, "C"}, {11, 61, "T"}, {17, 16, "X"}, {15, 38, "I"}, {15, 39, "B"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FINDLCBOUT(buttons, c.row, c.column), c.key) << c.row << "," << c.column;
    }
}

TEST_F(FramePanel, LockButtonRelabelledAsUnlock) {
    // The key letter takes the place of the ~ and is the one marked: "U" with "~nLock" reads
    // "UnLock", centred in ten cells with the U at label index 2.
    NEWTXTBOUT(buttons, BtnLock, "U", "~nLock");
    DISPLAYBOU(buttons);
    EXPECT_EQ(screenText(16, 50, 12), "│  UnLock  │");
    EXPECT_EQ(colourLetters(16, 50, 12, kLegend),
              "Ltthttttttt"
              "t");
    EXPECT_EQ(FINDLCBOUT(buttons, 16, 55), "U");
}

class FramePanelWithBlaster : public FramePanel {
  protected:
    // The string reaches the base constructor, so the variable is in place before the buttons are
    // set up.
    FramePanelWithBlaster() : FramePanel("A220 I5 D1 T4") {}
};

TEST_F(FramePanelWithBlaster, MixerButtonStartsUp) {
    // The port keeps the digits of "A220" read as a decimal number: 220, not 0x220, which would be
    // 544.
    EXPECT_EQ(MixerBasePort(), 220);
    EXPECT_EQ(GETETATBOU(buttons, BtnMixer), Up);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(colourLetters(15 + i, 39, 10, kLegend), upColours(8, 1)[i]) << i;
    }
}

}  // namespace
}  // namespace tondel
