// Scenarios on the test clock: while the Info or mixer window is open, the player goes on
// polling the drive, refreshing the status area and the digits, and running its play modes.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "frame/frame.h"
#include "platform/cdrom/virtual/virtual_drive.h"
#include "platform/console/console.h"
#include "platform/console/headless.h"
#include "player/player.h"
#include "support/result_check.h"
#include "support/window_watch.h"

namespace tondel {
namespace {

using platform::screenText;
using testing::RigOptions;
using testing::WindowRig;

std::string statusText() {
    return screenText(5, 51, 10);
}

// The big digits of the Track and Time boxes.
std::string trackDigits() {
    return screenText(5, 17, 9) + screenText(6, 17, 9) + screenText(7, 17, 9);
}
std::string timeDigits() {
    return screenText(5, 28, 20) + screenText(6, 28, 20) + screenText(7, 28, 20);
}

// The short disc (three 20-second tracks), loaded and stopped, with the given keys then
// typed on the main panel.
void prepare(WindowRig& rig, const std::string& keys) {
    rig.start();
    ASSERT_TRUE(rig.runUntil([&] { return rig.records.state.status == StStop; }));
    for (const char key : keys) {
        rig.frontEnd.key(key);
        rig.runFor(400);
    }
}

RigOptions shortDisc() {
    RigOptions options;
    options.disc = "short";
    options.blaster = "A220 I5 D1 T4";
    return options;
}

TEST(WindowsScenario, WhileInfoIsOpenShuffleKeepsChangingTracksAndTheDigitsFollow) {
    WindowRig rig(shortDisc());
    prepare(rig, "MMMP");  // Normal, AutoPlay, Scan, Shuffle; then Play
    ASSERT_EQ(rig.records.state.playMode, ModeShuffle);
    ASSERT_EQ(rig.records.state.status, StPlaying);
    const std::int64_t t0 = rig.now();
    rig.watch.limit(t0 + 90'000);

    bool open = true;
    bool playing = true;
    std::vector<int> tracks;
    std::map<int, std::string> lastDigits;
    std::set<std::string> times;
    rig.frontEnd.key('I', t0);
    rig.watch.during(t0 + 1000, t0 + 70'000, [&] {
        open = open && screenText(9, 35, 6) == " Info ";
        playing = playing && statusText() == " Playing  ";
        const int track = rig.records.disc.currentTrack;
        if (tracks.empty() || tracks.back() != track) tracks.push_back(track);
        lastDigits[track] = trackDigits();
        times.insert(timeDigits());
    });
    rig.frontEnd.key('C', t0 + 70'000);
    ASSERT_TRUE(rig.runUntil([&] { return rig.now() > t0 + 70'000; }, 80'000));

    EXPECT_NE(screenText(9, 35, 6), " Info ");
    EXPECT_TRUE(open);
    EXPECT_TRUE(playing);
    // A track lasts 20 s and Shuffle moves on about 2.7 s before its end.
    EXPECT_GE(tracks.size(), 4u);
    for (const int track : tracks) {
        EXPECT_GE(track, 1);
        EXPECT_LE(track, 3);
    }
    ASSERT_GE(lastDigits.size(), 2u);
    std::set<std::string> distinct;
    for (const auto& [track, digits] : lastDigits) distinct.insert(digits);
    EXPECT_EQ(distinct.size(), lastDigits.size());  // each track shows its own number
    EXPECT_GE(times.size(), 15u);                   // the track time runs on
}

TEST(WindowsScenario, WhileTheMixerIsOpenRepeatRestartsTheDisc) {
    WindowRig rig(shortDisc());
    prepare(rig, "MMMMNNP");  // Repeat; track 3; Play
    ASSERT_EQ(rig.records.state.playMode, ModeRepeat);
    ASSERT_EQ(rig.records.disc.currentTrack, 3);
    const std::int64_t t0 = rig.now();
    rig.watch.limit(t0 + 60'000);

    bool open = true;
    std::vector<int> tracks;
    rig.frontEnd.key('B', t0);
    rig.watch.during(t0 + 1000, t0 + 40'000, [&] {
        open = open && screenText(9, 33, 10) == " SB mixer ";
        const int track = rig.records.disc.currentTrack;
        if (tracks.empty() || tracks.back() != track) tracks.push_back(track);
    });
    rig.watch.at(t0 + 40'000, [] { EXPECT_EQ(statusText(), " Playing  "); });
    rig.frontEnd.key('O', t0 + 40'000);
    ASSERT_TRUE(rig.runUntil([&] { return rig.now() > t0 + 40'000; }, 50'000));

    EXPECT_EQ(rig.watch.pending(), 0);
    EXPECT_TRUE(open);
    // Track 3 to its end, then the disc again from track 1 into track 2.
    EXPECT_EQ(tracks, (std::vector<int>{3, 1, 2}));
}

TEST(WindowsScenario, WhileInfoIsOpenTheEndOfTheDiscShowsStop) {
    WindowRig rig(shortDisc());
    prepare(rig, "NNP");  // Normal mode; track 3; Play
    ASSERT_EQ(rig.records.state.status, StPlaying);
    const std::int64_t t0 = rig.now();
    rig.watch.limit(t0 + 60'000);

    std::int64_t stoppedAt = 0;
    rig.frontEnd.key('I', t0);
    rig.watch.during(t0 + 1000, t0 + 30'000, [&] {
        if (stoppedAt == 0 && statusText() == "   Stop   ") stoppedAt = rig.now();
    });
    rig.watch.at(t0 + 5000, [] { EXPECT_EQ(statusText(), " Playing  "); });
    rig.frontEnd.key('C', t0 + 30'000);
    ASSERT_TRUE(rig.runUntil([&] { return rig.now() > t0 + 30'000; }, 40'000));

    EXPECT_EQ(rig.watch.pending(), 0);
    EXPECT_GT(stoppedAt, t0 + 10'000);  // track 3 plays its 20 seconds first
    EXPECT_LT(stoppedAt, t0 + 25'000);
}

TEST(WindowsScenario, WhileTheMixerIsOpenTheTrayMovedAtTheDriveIsFollowed) {
    WindowRig rig(shortDisc());
    prepare(rig, "P");
    ASSERT_EQ(rig.records.state.status, StPlaying);
    const std::int64_t t0 = rig.now();
    rig.watch.limit(t0 + 30'000);

    std::vector<std::string> statuses;
    rig.frontEnd.key('B', t0);
    rig.watch.during(t0 + 1000, t0 + 12'000, [&] {
        if (statuses.empty() || statuses.back() != statusText()) statuses.push_back(statusText());
    });
    // The drive's own buttons, pressed while the window is open.
    rig.watch.at(t0 + 3000, [&] { EXPECT_TRUE(tondel::testing::succeeded(rig.panel()->eject())); });
    rig.watch.at(t0 + 6000, [&] { EXPECT_TRUE(tondel::testing::succeeded(rig.panel()->close())); });
    rig.watch.at(t0 + 12'000, [] { EXPECT_EQ(screenText(9, 33, 10), " SB mixer "); });
    rig.frontEnd.key('O', t0 + 12'000);
    ASSERT_TRUE(rig.runUntil([&] { return rig.now() > t0 + 12'000; }, 20'000));

    EXPECT_EQ(rig.watch.pending(), 0);
    ASSERT_GE(statuses.size(), 3u);
    EXPECT_EQ(statuses.front(), " Playing  ");
    EXPECT_EQ(statuses[1], "   Open   ");
    EXPECT_EQ(statuses.back(), "   Stop   ");  // the disc read again after the spin-up
}

// A double-click on the button that opens a window: both clicks were made on the main
// panel, before the window's loop started, so the second must not act on the window's
// button that now lies under the pointer (the mixer's side selector, Info's Cancel).
TEST(WindowsScenario, ADoubleClickOnAWindowsButtonOpensItUntouched) {
    struct Case {
        int button;
        const char* close;
        int titleColumn;
        const char* title;
    };
    for (const Case& c :
         {Case{BtnMixer, "O", 33, " SB mixer "}, Case{BtnInfo, "C", 35, " Info "}}) {
        WindowRig rig(shortDisc());
        prepare(rig, "");
        const ButtonRecord& record = rig.records.buttons.at(static_cast<std::size_t>(c.button) - 1);
        const int row = record.geometry.top + 1;
        const int column = record.geometry.left + 1 + record.geometry.innerWidth / 2;
        const std::int64_t t0 = rig.now();
        rig.watch.limit(t0 + 10'000);
        rig.frontEnd.click(row, column, t0);
        rig.frontEnd.click(row, column, t0 + 120);
        rig.watch.at(t0 + 2000, [&] {
            EXPECT_EQ(screenText(9, c.titleColumn, static_cast<int>(std::string(c.title).size())),
                      c.title)
                << c.title << ": the window is open";
            if (c.button == BtnMixer) {
                EXPECT_NE(screenText(16, 16, 46).find("L+R"), std::string::npos)
                    << "the side selector has not moved";
            }
        });
        rig.frontEnd.keys(c.close, t0 + 3000);
        rig.runUntil([&] { return rig.now() > t0 + 3500; }, 10'000);
        EXPECT_EQ(rig.watch.pending(), 0) << c.title;
    }
}

// The other way round: a double-click on the button that closes a window. The second
// click was made on the window, so it must not reach the main panel's button that lies
// under it once the window is gone (EXit under Info's Cancel and the mixer's Ok).
TEST(WindowsScenario, ADoubleClickThatClosesAWindowLeavesTheMainPanelAlone) {
    struct Case {
        const char* open;
        int column;  // on the closing button, over EXit
    };
    for (const Case& c : {Case{"I", 21}, Case{"B", 21}}) {
        WindowRig rig(shortDisc());
        prepare(rig, "");
        const std::int64_t t0 = rig.now();
        rig.watch.limit(t0 + 10'000);
        rig.frontEnd.keys(c.open, t0);
        rig.frontEnd.click(16, c.column, t0 + 1000);
        rig.frontEnd.click(16, c.column, t0 + 1120);
        rig.runUntil([&] { return rig.now() > t0 + 3000; }, 10'000);
        EXPECT_FALSE(rig.exited) << c.open;
        EXPECT_EQ(screenText(16, 17, 10), "   EXit   ") << c.open << ": the main panel is back";
    }
}

}  // namespace
}  // namespace tondel
