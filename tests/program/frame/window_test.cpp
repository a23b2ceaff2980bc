// The player window: frame, title, shadow over whatever lay beneath, the black band and
// its three labelled boxes, as a golden screen of characters and colours.
#include <gtest/gtest.h>

#include "frame/frame.h"
#include "platform/console/console.h"
#include "support/screen_golden.h"
#include "support/screen_rig.h"

namespace tondel {
namespace {

using platform::screenRow;
using platform::screenText;
using testing::colourLetters;
using testing::ScreenRig;

// 's' is the window's shadow, and 'r' the attribute 0x5E that the second test passes to SHADOW
// itself.
const testing::ColourLegend kLegend = {{'.', "GR/B"}, {'Y', "GR+/W"}, {'b', "B+/W"},
                                       {'k', "B+/N"}, {'s', "N+/N"},  {'r', "GR+/RB"}};

std::string rep(const std::string& glyph, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += glyph;
    return out;
}
// Serves for expected characters and expected colours alike, since the background is '.' in both.
std::string dots(int n) {
    return std::string(static_cast<std::size_t>(n), '.');
}
std::string letters(char letter, int n) {
    return std::string(static_cast<std::size_t>(n), letter);
}

class FrameWindow : public ::testing::Test {
  protected:
    FrameWindow() { testing::paintScreen('.', "GR/B"); }
    ScreenRig rig;
};

TEST_F(FrameWindow, WindowTitleShadowAndDisplayBoxes) {
    DISPWINDOW();
    const std::string side = dots(15) + "│";
    const std::string rightSide = "│" + dots(17);
    // Top, middle and bottom row of the three boxes. Their widths of 11, 22 and 12 and the one
    // blank before Status fill the 46 cells inside the frame.
    const std::string boxes[] = {
        "┌─ Track ─┐" + std::string("┌") + rep("─", 7) + " Time " + rep("─", 7) + "┐" + " " +
            "┌─ Status ─┐",
        "│" + std::string(9, ' ') + "│" + "│" + std::string(20, ' ') + "│" + " " + "│" +
            std::string(10, ' ') + "│",
        "└" + rep("─", 9) + "┘" + "└" + rep("─", 20) + "┘" + " " + "└" + rep("─", 10) + "┘",
    };
    // The window covers columns 15 to 62, so a row is 15 + 48 + 17 cells. The shadowed cells still
    // read as dots here, because only their colour changes.
    std::map<int, std::string> text = {
        {2, dots(80)},
        {3, dots(15) + "┌" + rep("─", 18) + " Tondel ! " + rep("─", 18) + "┐" + dots(17)},
        {4, side + boxes[0] + rightSide},
        {8, side + boxes[2] + rightSide},
        {18, dots(15) + "└" + rep("─", 46) + "┘" + dots(17)},
        {19, dots(80)},
        {20, dots(80)},
    };
    for (int row = 5; row <= 7; ++row) text[row] = side + boxes[1] + rightSide;
    for (int row = 9; row <= 17; ++row) text[row] = side + std::string(46, ' ') + rightSide;
    for (const auto& [row, expected] : text) EXPECT_EQ(screenRow(row), expected) << row;

    // The shadow is two columns wide, 63 and 64, and starts one row below the window's top. Row 19
    // carries it from column 17 to 64, two columns in from the window's left edge.
    const std::string shadowed = letters('s', 2) + dots(15);
    std::map<int, std::string> colours = {
        {2, dots(80)},
        {3, dots(15) + letters('Y', 19) + letters('b', 10) + letters('Y', 19) + dots(17)},
        {18, dots(15) + letters('Y', 48) + shadowed},
        {19, dots(17) + letters('s', 48) + dots(15)},
        {20, dots(80)},
    };
    for (int row = 4; row <= 8; ++row) {
        colours[row] = dots(15) + "Y" + letters('k', 46) + "Y" + shadowed;
    }
    for (int row = 9; row <= 17; ++row) colours[row] = dots(15) + letters('Y', 48) + shadowed;
    for (const auto& [row, expected] : colours) {
        EXPECT_EQ(colourLetters(row, 0, 80, kLegend), expected) << row;
    }
    // The colour of the black band stays set after the call, so whatever is drawn next starts from
    // it.
    EXPECT_EQ(SETCOLOR(), "B+/N");
}

TEST_F(FrameWindow, ShadowKeepsCharactersAndSetsTheAttribute) {
    // The text goes on row 5, the bottom row of the shadow, to show that recolouring leaves
    // letters as they are.
    OUTPOS(5, 4);
    DEVOUT("abcdefg");
    SHADOW(2, 4, 5, 10, 0x5E);  // yellow on magenta
    // The shadow is an L inside rows 2 to 5 and columns 4 to 10: columns 9 and 10 on the upper
    // rows and the full width on row 5. Rows 1 and 6 show that it goes no further.
    for (int row = 1; row <= 6; ++row) {
        const std::string expected = row >= 2 && row <= 4 ? "......rr."
                                     : row == 5           ? ".rrrrrrr."
                                                          : dots(9);
        EXPECT_EQ(colourLetters(row, 3, 9, kLegend), expected) << row;
    }
    EXPECT_EQ(screenText(5, 3, 9), ".abcdefg.");
    EXPECT_EQ(screenText(3, 3, 9), dots(9));
}

}  // namespace
}  // namespace tondel
