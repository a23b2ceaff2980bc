// The Info window: its screen while open, scrolling by key and click, the keys
// it ignores, the help line without a mouse, and the screen put back when it
// closes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/console/headless.h"
#include "player/player.h"
#include "support/screen_rig.h"
#include "support/window_watch.h"
#include "windows/windows.h"

namespace tondel {
namespace {

using platform::cellColour;
using platform::screenRow;
using platform::screenText;
using testing::pressed;
using testing::RigOptions;
using testing::settle;
using testing::WindowRig;
using testing::windowRow;

// Rows 10 to 13 of the window (columns 16 to 61) for each of the fifteen text
// lines.
const char* const kTextRows[15] = {
    "│                                            │",
    "│                                            │",
    "│            Tondel V1.5 - 1995              │",
    "│              The CD Player !               │",
    "│                                            │",
    "│       The Tondel CD player project         │",
    "│       Problems and ideas go to the         │",
    "│       issue tracker of the project         │",
    "│       where Tondel is kept online.         │",
    "│                                            │",
    "│        If you like this program or         │",
    "│          if you find a problem,            │",
    "│            post me a message !             │",
    "│                                            │",
    "│Online : the Tondel issue tracker !         │",
};

// first counts from 1, and the window shows four lines at once. With fifteen lines it may run from
// 1 to 12: 12 reads kTextRows[11] to kTextRows[14], and a larger value would read past the array.
void expectLines(int first) {
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(windowRow(10 + i), kTextRows[first - 1 + i]) << "first line " << first;
    }
}

// MYINFO keeps control until a scripted key or click closes the window. Inputs and screen checks
// therefore have to be queued on the rig before this call; whatever follows it sees the closed
// window.
void runInfo(WindowRig& rig) {
    MainRecords& r = rig.records;
    MYINFO(r.buttons, r.drive, r.disc, r.tracks, r.state, r.mouse);
}

TEST(WindowsInfo, OpensOnTheFirstLinesAndScrollsOneLinePerStep) {
    WindowRig rig;
    settle(rig);
    // These copies are taken before the window opens and compared after it closes. Rows 9 to 17
    // and columns 16 to 61 hold the text frame and the buttons; the last row lies outside them and
    // is kept apart.
    const std::string area = SAVESCREEN(9, 16, 17, 61);
    const std::string lastRow = SAVESCREEN(24, 0, 24, 79);
    const std::string colour = SETCOLOR();
    const std::int64_t t0 = rig.now();
    rig.watch.limit(t0 + 60'000);

    rig.watch.at(t0 + 500, [&] {
        EXPECT_EQ(windowRow(9), "┌────────────────── Info ────────────────────┐");
        expectLines(1);
        EXPECT_EQ(windowRow(14), "└────────────────────────────────────────────┘");
        EXPECT_EQ(windowRow(15), "┌─────────────────────────────────┐ ┌───┐┌───┐");
        EXPECT_EQ(windowRow(16), "│             Cancel              │ │ ↑ ││ ↓ │");
        EXPECT_EQ(windowRow(17), "└─────────────────────────────────┘ └───┘└───┘");
        EXPECT_EQ(cellColour(9, 16), "B+/N");
        EXPECT_EQ(cellColour(9, 37), "B+/N");
        EXPECT_EQ(cellColour(12, 25), "G/N");
        EXPECT_EQ(cellColour(12, 60), "B+/N");  // the blank column right of the text
        EXPECT_EQ(cellColour(16, 30), "R+/W");  // the marked C of Cancel
        EXPECT_EQ(cellColour(16, 31), "N/W");
        EXPECT_EQ(cellColour(16, 51), "W/W");  // the cleared bar between the buttons
        // pressed is given a button's left column: Cancel spans 16 to 50, the up arrow 52 to 56
        // and the down arrow 57 to 61.
        EXPECT_FALSE(pressed(16) || pressed(52) || pressed(57));
        EXPECT_EQ(SAVESCREEN(24, 0, 24, 79),
                  lastRow);  // with a mouse the last row is left alone
    });

    // The flag gathers every sample of the interval, as a button may be down for a moment only and
    // a single look could miss it. Up on the first line must leave it false.
    bool upPressed = false;
    rig.frontEnd.key(kKeyUp, t0 + 1000);  // already on the first line
    rig.watch.during(t0 + 1000, t0 + 1900, [&] { upPressed = upPressed || pressed(52); });
    rig.watch.at(t0 + 1900, [] { expectLines(1); });

    bool downPressed = false;
    for (int step = 0; step < 11; ++step) rig.frontEnd.key(kKeyDown, t0 + 2000 + 1000 * step);
    rig.watch.during(t0 + 2000, t0 + 2900, [&] { downPressed = downPressed || pressed(57); });
    rig.watch.at(t0 + 2900, [] { expectLines(2); });
    rig.watch.at(t0 + 2900, [] { EXPECT_FALSE(pressed(57)); });  // raised again after the step
    rig.watch.at(t0 + 12'900, [] { expectLines(12); });

    bool twelfthPressed = false;
    rig.frontEnd.key(kKeyDown, t0 + 13'000);
    rig.watch.during(t0 + 13'000, t0 + 13'900,
                     [&] { twelfthPressed = twelfthPressed || pressed(57); });
    rig.watch.at(t0 + 13'900, [] { expectLines(12); });

    rig.frontEnd.key(kKeyUp, t0 + 14'000);
    rig.watch.at(t0 + 14'900, [] { expectLines(11); });
    rig.frontEnd.key('c', t0 + 15'000);

    runInfo(rig);

    // The expectations sit in callbacks that run while the window is open. An early close would
    // leave some of them unrun without failing, so none may be pending here.
    EXPECT_EQ(rig.watch.pending(), 0);
    EXPECT_FALSE(upPressed);
    EXPECT_TRUE(downPressed);
    EXPECT_FALSE(twelfthPressed);
    EXPECT_LT(rig.now(), t0 + 15'500);
    EXPECT_EQ(SAVESCREEN(9, 16, 17, 61), area);
    EXPECT_EQ(SAVESCREEN(24, 0, 24, 79), lastRow);
    EXPECT_EQ(SETCOLOR(), colour);
    EXPECT_TRUE(rig.mouseDriver.visible());
}

TEST(WindowsInfo, ClicksActLikeTheirKeysAndOtherKeysDoNothing) {
    WindowRig rig;
    settle(rig);
    const PlayerState before = rig.records.state;
    const std::int64_t t0 = rig.now();
    rig.watch.limit(t0 + 30'000);

    rig.frontEnd.click(16, 59, t0 + 1000);  // on the down arrow
    rig.watch.at(t0 + 1900, [] { expectLines(2); });
    rig.frontEnd.click(16, 56, t0 + 2000);  // on the right edge of the up button
    rig.watch.at(t0 + 2900, [] { expectLines(1); });
    rig.frontEnd.click(16, 51, t0 + 3000);  // between the buttons
    rig.frontEnd.click(12, 30, t0 + 3100);  // on the text
    rig.frontEnd.key(27, t0 + 3200);        // Esc
    // The string has the digits and the capitals except C, which would close the window and end
    // the script early.
    rig.frontEnd.keys("0123456789ABDEFGHIJKLMNOPQRSTUVWXYZabxp+", t0 + 3300);
    rig.frontEnd.key(kKeyLeft, t0 + 3400);
    rig.frontEnd.key(kKeyRight, t0 + 3400);
    rig.watch.at(t0 + 5000, [&] {
        expectLines(1);
        // In the main screen P, M and T start play, change the play mode and change the time mode.
        // The window must swallow them, so the state stays as it was before opening.
        EXPECT_EQ(rig.records.state.status, StStop);
        EXPECT_EQ(rig.records.state.playMode, before.playMode);
        EXPECT_EQ(rig.records.state.timeMode, before.timeMode);
        EXPECT_EQ(rig.records.state.entryTrack, 0);
    });
    rig.frontEnd.click(16, 40, t0 + 6000);  // on Cancel

    runInfo(rig);

    EXPECT_EQ(rig.watch.pending(), 0);
    EXPECT_LT(rig.now(), t0 + 6500);
    EXPECT_FALSE(rig.exited);
    EXPECT_EQ(rig.records.state.status, StStop);
}

TEST(WindowsInfo, WithoutAMouseTheHelpLineNamesTheWindowAndIsPutBack) {
    RigOptions options;
    options.mouse = false;
    WindowRig rig(options);
    settle(rig);
    const std::string lastRow = SAVESCREEN(24, 0, 24, 79);
    const std::string area = SAVESCREEN(9, 16, 17, 61);
    // The line must hold its usual text at the start; otherwise finding it unchanged at the end
    // would prove little.
    ASSERT_NE(screenRow(24).find("Hot-Keys"), std::string::npos);
    const std::int64_t t0 = rig.now();
    rig.watch.limit(t0 + 30'000);

    rig.watch.at(t0 + 500, [] {
        // Twelve letters between two runs of 34 blanks fill the 80 columns, so the word lies in
        // columns 34 to 45 and its highlight in 33 to 46.
        EXPECT_EQ(screenRow(24), std::string(34, ' ') + "Informations" + std::string(34, ' '));
        EXPECT_EQ(cellColour(24, 33), "G+/W");
        EXPECT_EQ(cellColour(24, 34), "G+/W");
        EXPECT_EQ(cellColour(24, 46), "G+/W");  // the highlight takes the blank after the word
        EXPECT_EQ(cellColour(24, 47), "N/W");
        expectLines(1);
    });
    rig.frontEnd.key(kKeyDown, t0 + 1000);
    rig.watch.at(t0 + 1900, [] { expectLines(2); });
    rig.frontEnd.key('C', t0 + 2000);

    runInfo(rig);

    EXPECT_EQ(rig.watch.pending(), 0);
    EXPECT_EQ(SAVESCREEN(24, 0, 24, 79), lastRow);
    EXPECT_EQ(SAVESCREEN(9, 16, 17, 61), area);
}

TEST(WindowsInfo, TextHasFifteenLinesOfTheWindowsWidth) {
    testing::ScreenRig rig;
    // The old entry shows that MAKETXT replaces what the vector holds: appending would give
    // sixteen lines.
    std::vector<std::string> lines{"left over"};
    ASSERT_EQ(MAKETXT(43, lines), 15);
    ASSERT_EQ(lines.size(), 15u);
    for (int i = 0; i < 15; ++i) {
        const std::string row = kTextRows[i];
        // The golden rows frame each line with "│" (3 bytes) and one blank before
        // the edge.
        EXPECT_EQ(lines[i], row.substr(3, 43)) << "line " << i + 1;
    }
    // Lines 6 to 9 are one block: the same length, so they start in the same
    // column.
    for (int i = 5; i < 9; ++i) {
        EXPECT_EQ(lines[i].find_first_not_of(' '), 7u) << "line " << i + 1;
        EXPECT_EQ(lines[i].find_last_not_of(' '), 34u) << "line " << i + 1;
    }
    EXPECT_EQ(lines[14].find_last_not_of(' '),
              34u);  // 35 characters from the left edge
}

TEST(WindowsInfo, DisplaytexWritesWholeLinesAndStopsAfterTheLast) {
    testing::ScreenRig rig;
    const std::vector<std::string> lines = {"one", "two", "three"};
    // Dots make an untouched cell differ from one overwritten with a blank.
    for (int row = 0; row < 6; ++row) {
        OUTPOS(row, 0);
        DEVOUT("......");
    }
    SETCOLOR("GR+/B");

    DISPLAYTEX(lines, 1, 2, 4, 2, 3);  // four rows asked, two lines left
    DISPLAYTEX(lines, 5, 0, 0, 1, 3);  // nothing asked

    EXPECT_EQ(screenText(0, 0, 6), "......");
    EXPECT_EQ(screenText(1, 0, 6), "..two.");
    EXPECT_EQ(screenText(2, 0, 7), "..three");
    EXPECT_EQ(screenText(3, 0, 6), "......");
    EXPECT_EQ(screenText(5, 0, 6), "......");
    EXPECT_EQ(cellColour(2, 4), "GR+/B");
    EXPECT_EQ(cellColour(2, 1), "W/N");
}

}  // namespace
}  // namespace tondel
