// The input poll: a fresh left press on a button gives its hot-key once, a key waiting
// behind a click comes on the next poll, and keys come upper-cased from their low byte.
#include <gtest/gtest.h>

#include "buttons/buttons.h"
#include "mouse/mouse.h"
#include "support/screen_rig.h"

namespace tondel {
namespace {

using testing::ScreenRig;
using testing::ScreenRigOptions;

// These are the button values the tests pass to the front end; 0 means that no button is held.
constexpr int kLeft = 1;
constexpr int kRight = 2;

class ButtonsInput : public ::testing::Test {
  protected:
    ButtonsInput() {
        ADDBOUTON(table, 9, 50, 12, "T", "~ime", Greyed);  // rows 9-11, columns 50-61
        ADDBOUTON(table, 12, 16, 8, "v", "|<");            // rows 12-14, columns 16-23
        // The mouse is tested for and shown once, before any poll, so the tests start from a
        // working mouse with no press seen yet.
        MSTEST(mouse);
        MSSHOW(mouse);
    }
    // Mouse reports and keys scripted now reach the driver and the keyboard buffer.
    void mouseAt(int row, int column, int buttons) {
        // Scripting a report only queues it; pollInput carries it on, and without that GETKEY
        // would find nothing new.
        rig.frontEnd.mouse(row, column, buttons);
        rig.console.pollInput();
    }
    void keys(std::string_view text) {
        rig.frontEnd.keys(text);
        rig.console.pollInput();
    }

    // Members are built in this order and destroyed in reverse, so the rig is there before the
    // table and mouse state and outlasts them.
    ScreenRig rig;
    ButtonTable table;
    MouseState mouse;
};

TEST_F(ButtonsInput, PressCountsOnceUntilReleasedEvenOnGreyedButton) {
    mouseAt(10, 55, kLeft);
    EXPECT_EQ(GETKEY(table, mouse), "T");
    EXPECT_TRUE(mouse.previousDown);
    // previousDown is what keeps a held press from counting again; it has to be cleared by a poll
    // that sees the button up before the next press is fresh.
    EXPECT_EQ(GETKEY(table, mouse), std::nullopt);  // held
    EXPECT_EQ(GETKEY(table, mouse), std::nullopt);
    mouseAt(10, 55, 0);
    EXPECT_EQ(GETKEY(table, mouse), std::nullopt);  // released
    EXPECT_FALSE(mouse.previousDown);
    mouseAt(10, 55, kLeft);
    EXPECT_EQ(GETKEY(table, mouse), "T");
}

TEST_F(ButtonsInput, PressAndReleaseArrivingTogetherStillCount) {
    // Both reports arrive before a single poll, so by then the button is already up; the press has
    // to be remembered, not read from the present state.
    rig.frontEnd.click(13, 20);
    rig.console.pollInput();
    EXPECT_EQ(GETKEY(table, mouse), "V");  // hot-key upper-cased
    EXPECT_EQ(GETKEY(table, mouse), std::nullopt);
}

TEST_F(ButtonsInput, FrameEdgesBelongToTheButton) {
    // The four corners of the first button: rows 9 to 11, and columns 50 to 50 + 12 - 1 = 61.
    const std::pair<int, int> edges[] = {{9, 50}, {9, 61}, {11, 50}, {11, 61}};
    for (const auto& [row, column] : edges) {
        mouseAt(row, column, kLeft);
        EXPECT_EQ(GETKEY(table, mouse), "T") << row << "," << column;
        // Without this release and the poll after it, the next corner would look like the same
        // press still held.
        mouseAt(row, column, 0);
        EXPECT_EQ(GETKEY(table, mouse), std::nullopt);
    }
}

TEST_F(ButtonsInput, KeyWaitingBehindAClickComesOnTheNextPoll) {
    // The key is queued first and the click still wins. The second poll returns the key although
    // the button is still held, so a held press does not block the keyboard.
    keys("p");
    mouseAt(10, 55, kLeft);
    EXPECT_EQ(GETKEY(table, mouse), "T");
    EXPECT_EQ(GETKEY(table, mouse), "P");
    EXPECT_EQ(GETKEY(table, mouse), std::nullopt);
}

TEST_F(ButtonsInput, PressOffButtonsOrWithOtherButtonsReadsTheKeyAtOnce) {
    struct Case {
        int row;
        int column;
        int buttons;
    };
    // The first three are left presses one cell outside a button: column 62 after 61, column 24
    // after 23, row 8 above 9. The last is on a button but with the right mouse button.
    const Case cases[] = {{10, 62, kLeft}, {12, 24, kLeft}, {8, 55, kLeft}, {10, 55, kRight}};
    for (const Case& c : cases) {
        keys("m");
        mouseAt(c.row, c.column, c.buttons);
        EXPECT_EQ(GETKEY(table, mouse), "M") << c.row << "," << c.column;
        mouseAt(c.row, c.column, 0);
        // The result is of no interest; this poll sees the release, so the next case starts with
        // no button held.
        GETKEY(table, mouse);
    }
}

TEST_F(ButtonsInput, KeyCodesBecomeTheirLowByteUpperCased) {
    struct Case {
        int code;
        std::string result;
    };
    // 0x178 keeps only 0x78, which is 'x', and becomes "X". 0x82 is an accented e in code page 437
    // and folds to "E", while 0x86 has no capital to fold to and stays. Control codes pass through
    // unchanged.
    const Case cases[] = {
        {'x', "X"},  {'X', "X"},   {0x178, "X"}, {'7', "7"},     {'+', "+"},
        {5, "\x05"}, {24, "\x18"}, {0x82, "E"},  {0x86, "\x86"}, {3, "\x03"},
    };
    for (const Case& c : cases) {
        rig.frontEnd.key(c.code);
        rig.console.pollInput();
        EXPECT_EQ(GETKEY(table, mouse), c.result) << c.code;
    }
    EXPECT_EQ(GETKEY(table, mouse), std::nullopt);
}

TEST(ButtonsInputNoMouse, OnlyTheKeyboardIsRead) {
    ScreenRigOptions options;
    options.mouse = false;
    ScreenRig rig(options);
    ButtonTable table;
    ADDBOUTON(table, 9, 50, 12, "T", "~ime");
    MouseState mouse;
    ASSERT_FALSE(MSTEST(mouse));
    // Set by hand so that a poll which wrote a released state over it would show up in the check
    // at the end.
    mouse.previousDown = true;
    rig.frontEnd.mouse(10, 55, kLeft);
    rig.frontEnd.keys("a");
    rig.console.pollInput();
    EXPECT_EQ(GETKEY(table, mouse), "A");
    EXPECT_EQ(GETKEY(table, mouse), std::nullopt);
    EXPECT_TRUE(mouse.previousDown);
    // Still unset after two polls: without a mouse, GETKEY fills in neither the button nor the
    // position.
    EXPECT_FALSE(mouse.leftDown.has_value());
    EXPECT_FALSE(mouse.row.has_value());
}

}  // namespace
}  // namespace tondel
