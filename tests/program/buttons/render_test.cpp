// Button drawing: the up, down and greyed looks as screens of characters and colours, and
// DISPLAYBOU drawing only the marked buttons, once, with the console colour kept.
#include <gtest/gtest.h>

#include "buttons/buttons.h"
#include "platform/console/console.h"
#include "platform/console/cp437.h"
#include "support/screen_golden.h"
#include "support/screen_rig.h"

namespace tondel {
namespace {

using platform::screenText;
using testing::colourLetters;
using testing::paintScreen;
using testing::ScreenRig;

// Seven distinct colours, so that every slot shows where it is used.
constexpr const char* kSevenColours = "N/W,R+/W,G+/W,BG/W,W+/W,B/W,RB/W";
// Upper-case letters stand for frame colours and lower-case ones for label colours, in the order
// of kSevenColours. The '.' is the GR/B background that the fixture paints.
const testing::ColourLegend kLegend = {
    {'t', "N/W"},  {'h', "R+/W"}, {'d', "G+/W"}, {'g', "BG/W"},
    {'L', "W+/W"}, {'D', "B/W"},  {'F', "RB/W"}, {'.', "GR/B"},
};

struct Picture {
    const char* text[3];  // UTF-8, one cell of background on either side
    const char* colours[3];
};

// Reads 14 cells from one column left of a 12-cell button, so a drawing that spills over either
// side fails as well. With left at 5 that is columns 4 to 17, and the outer two must still be
// background.
void expectPicture(const Picture& p, int top, int left, const std::string& what) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(screenText(top + i, left - 1, 14), p.text[i]) << what << " row " << i;
        EXPECT_EQ(colourLetters(top + i, left - 1, 14, kLegend), p.colours[i])
            << what << " row " << i;
    }
}

class ButtonsRender : public ::testing::Test {
  protected:
    // The body runs after the rig member is constructed, so the painting already has the rig in
    // place.
    ButtonsRender() { paintScreen('.', "GR/B"); }
    ScreenRig rig;
};

TEST_F(ButtonsRender, ThreeLooksUseTheirColourSlots) {
    // The letter "T" takes the cell of the tilde in "~ime", giving "Time". Its 4 characters are
    // centred in the 10 cells between the edges, with 3 blanks on each side.
    const char* frame[3] = {".┌──────────┐.", ".│   Time   │.", ".└──────────┘."};
    struct Case {
        int state;
        Picture picture;
    };
    // An up button has light top and left edges and dark right and bottom ones, and a down button
    // swaps them. The top right and bottom left corners show which edge wins: 11 cells of L, then
    // one D, in the top row. Only the up look gives the letter its own colour.
    const Case cases[] = {
        {Up,
         {{frame[0], frame[1], frame[2]}, {".LLLLLLLLLLLD.", ".LttthttttttD.", ".LDDDDDDDDDDD."}}},
        {Down,
         {{frame[0], frame[1], frame[2]}, {".DDDDDDDDDDDL.", ".DddddddddddL.", ".DLLLLLLLLLLL."}}},
        {Greyed,
         {{frame[0], frame[1], frame[2]}, {".FFFFFFFFFFFF.", ".FggggggggggF.", ".FFFFFFFFFFFF."}}},
        // Any state other than up or down is drawn greyed.
        {0,
         {{frame[0], frame[1], frame[2]}, {".FFFFFFFFFFFF.", ".FggggggggggF.", ".FFFFFFFFFFFF."}}},
        {4,
         {{frame[0], frame[1], frame[2]}, {".FFFFFFFFFFFF.", ".FggggggggggF.", ".FFFFFFFFFFFF."}}},
    };
    for (const Case& c : cases) {
        ButtonTable table;
        ADDBOUTON(table, 2, 5, 12, "T", "~ime", c.state, kSevenColours);
        EXPECT_TRUE(DISPLAYBOU(table));
        expectPicture(c.picture, 2, 5, "state " + std::to_string(c.state));
    }
}

// Without a tilde in the label there is no cell for the letter, so "C" is not drawn. The glyph
// sits in the middle of the 5 inner cells.
TEST_F(ButtonsRender, GlyphLabelShowsNoSeparateLetter) {
    ButtonTable table;
    ADDBOUTON(table, 2, 5, 7, "C", cp437("▲"), Up, kSevenColours);
    DISPLAYBOU(table);
    EXPECT_EQ(screenText(3, 4, 9), ".│  ▲  │.");
    EXPECT_EQ(colourLetters(3, 4, 9, kLegend), ".LtttttD.");
}

TEST_F(ButtonsRender, DefaultColoursGiveTheUsualLooks) {
    const testing::ColourLegend legend = {{'t', "N/W"},  {'h', "R+/W"}, {'d', "G+/W"},
                                          {'g', "N+/W"}, {'L', "W+/W"}, {'.', "GR/B"}};
    ButtonTable table;
    ADDBOUTON(table, 2, 5, 12, "T", "~ime");
    ADDBOUTON(table, 6, 5, 12, "T", "~ime", Down);
    ADDBOUTON(table, 10, 5, 12, "T", "~ime", Greyed);
    DISPLAYBOU(table);
    // Up: the dark edge has the text's colour, black on white.
    EXPECT_EQ(colourLetters(2, 4, 14, legend), ".LLLLLLLLLLLt.");
    EXPECT_EQ(colourLetters(3, 4, 14, legend), ".Lttthttttttt.");
    EXPECT_EQ(colourLetters(4, 4, 14, legend), ".Lttttttttttt.");
    // The down look has the same shape with the two edge colours exchanged, and its label is in
    // one colour, the letter included.
    EXPECT_EQ(colourLetters(6, 4, 14, legend), ".tttttttttttL.");
    EXPECT_EQ(colourLetters(7, 4, 14, legend), ".tddddddddddL.");
    EXPECT_EQ(colourLetters(8, 4, 14, legend), ".tLLLLLLLLLLL.");
    // Greyed has no relief by default: frame and label share N+/W, so all 36 cells carry the same
    // colour.
    for (int row = 10; row <= 12; ++row) {
        EXPECT_EQ(colourLetters(row, 5, 12, legend), std::string(12, 'g')) << row;
    }
}

TEST_F(ButtonsRender, DrawsOnlyMarkedButtonsOnceAndKeepsColour) {
    ButtonTable table;
    ADDBOUTON(table, 2, 5, 12, "T", "~ime");
    ADDBOUTON(table, 6, 5, 12, "M", "~ode");
    SETCOLOR("GR+/B, W/N");
    EXPECT_TRUE(DISPLAYBOU(table));
    EXPECT_EQ(SETCOLOR(), "GR+/B, W/N");

    // Wiping the screen makes a needless redraw visible: the first DISPLAYBOU cleared the marks,
    // so the second must leave the dots alone.
    paintScreen('.', "GR/B");
    EXPECT_FALSE(DISPLAYBOU(table));
    EXPECT_EQ(screenText(3, 5, 12), "............");
    EXPECT_EQ(SETCOLOR(), "GR+/B, W/N");

    // Buttons count from 1, so this is "Mode". It is already up, yet setting the same state marks
    // it for drawing again.
    NEWETATBOU(table, 2, Up);
    EXPECT_TRUE(DISPLAYBOU(table));
    EXPECT_EQ(screenText(3, 5, 12), "............");
    EXPECT_EQ(screenText(7, 5, 12), "│   Mode   │");
    ButtonTable empty;
    EXPECT_FALSE(DISPLAYBOU(empty));
}

}  // namespace
}  // namespace tondel
