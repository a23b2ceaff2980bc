// Scenarios of the play modes (Scan, Shuffle, Repeat), the random track choice and typed
// track numbers, on the virtual drive and the test clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/console/console.h"
#include "support/player_drive_replies.h"
#include "support/player_screen.h"

namespace tondel::testing {
namespace {

void chooseMode(Rig& rig, const std::string& mode) {
    for (int i = 0; i < 5 && modeText() != mode; ++i) press(rig, "M");
    ASSERT_EQ(modeText(), mode);
}

// The tracks the display shows, in order, while the rig runs for ms.
std::vector<std::string> tracksPlayed(Rig& rig, std::int64_t ms) {
    std::vector<std::string> played;
    rig.runUntil(
        [&] {
            if (statusText() == "Playing" && (played.empty() || played.back() != trackShown())) {
                played.push_back(trackShown());
            }
            return false;
        },
        ms);
    return played;
}

TEST(PlayerModes, RandomAvoidsTheCurrentTrack) {
    ScreenRig screen;
    for (int step = 0; step < 200; ++step) {
        screen.frontEnd.advance(55);
        EXPECT_EQ(RANDOM(1, 1), 1);
        EXPECT_EQ(RANDOM(2, 1), 2);
        EXPECT_EQ(RANDOM(2, 2), 1);
        const int avoid = step % 12 + 1;
        const int pick = RANDOM(12, avoid);
        EXPECT_GE(pick, 1);
        EXPECT_LE(pick, 12);
        EXPECT_NE(pick, avoid);
    }
}

TEST(PlayerModes, RandomFollowsTheClock) {
    ScreenRig screen;
    std::vector<int> picks;
    for (int step = 0; step < 40; ++step) {
        screen.frontEnd.advance(55);
        picks.push_back(RANDOM(12, 0));
        EXPECT_EQ(RANDOM(12, 0), picks.back());  // same clock value, same number
    }
    std::sort(picks.begin(), picks.end());
    EXPECT_GE(std::unique(picks.begin(), picks.end()) - picks.begin(), 6);
}

// Short disc: tracks 1 to 3 of 20 seconds each.
TEST(PlayerModes, ScanPlaysTheStartOfEachTrackThenStops) {
    Rig rig(withDisc("short"));
    startStopped(rig);
    chooseMode(rig, "Scan");
    press(rig, "P");
    const std::int64_t began = rig.now();
    ASSERT_TRUE(rig.runUntil([] { return trackShown() == "02"; }, 15000));
    EXPECT_GE(rig.now() - began, 10000);
    EXPECT_LE(rig.now() - began, 12500);
    ASSERT_TRUE(rig.runUntil([] { return trackShown() == "03"; }, 15000));
    EXPECT_EQ(statusText(), "Playing");
    ASSERT_TRUE(waitForStatus(rig, "Stop", 15000));
    EXPECT_EQ(timeModeText(), "Disc Time");
    EXPECT_EQ(buttonState(rig, BtnStop), Down);
    press(rig, "T");  // the current track is the first again
    EXPECT_EQ(trackShown(), "01");
    EXPECT_EQ(timeShown(), "00:20");
}

TEST(PlayerModes, ScanSkipsDataTracks) {
    Rig rig(withDisc("short"));
    DriveReplies replies(rig.machine.interruptHandler(0x2F));
    replies.dataTracks = {2};
    rig.machine.setInterrupt(0x2F, &replies);
    startStopped(rig);
    chooseMode(rig, "Scan");
    press(rig, "P");
    const std::vector<std::string> played = tracksPlayed(rig, 30000);
    EXPECT_EQ(played, (std::vector<std::string>{"01", "03"}));
    EXPECT_EQ(statusText(), "Stop");
}

// The short disc cut to its first two tracks: Shuffle can only go to the other one.
TEST(PlayerModes, ShuffleOnTwoTracksAlternates) {
    Rig rig(withDisc("short"));
    DriveReplies replies(rig.machine.interruptHandler(0x2F));
    replies.highestTrack = 2;
    replies.leadOut = 0x002A00;  // 0:42:00, the start of track 3
    rig.machine.setInterrupt(0x2F, &replies);
    startStopped(rig);
    ASSERT_EQ(trackShown(), "02");
    chooseMode(rig, "Shuffle");
    press(rig, "P");  // from track 1 a random other track: 2
    const std::vector<std::string> played = tracksPlayed(rig, 80000);
    ASSERT_GE(played.size(), 4u);
    EXPECT_EQ(played[0], "02");
    for (std::size_t i = 1; i < played.size(); ++i) {
        EXPECT_NE(played[i], played[i - 1]);
        EXPECT_TRUE(played[i] == "01" || played[i] == "02") << played[i];
    }
}

TEST(PlayerModes, RepeatWrapsFromTheLastTrackOnly) {
    Rig rig(withDisc("short"));
    startStopped(rig);
    chooseMode(rig, "Repeat");
    press(rig, "P");
    // Track 1 runs into track 2 as in Normal mode, track 3 wraps to track 1.
    const std::vector<std::string> played = tracksPlayed(rig, 85000);
    ASSERT_GE(played.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(played.begin(), played.begin() + 5),
              (std::vector<std::string>{"01", "02", "03", "01", "02"}));
    EXPECT_EQ(statusText(), "Playing");
}

TEST(PlayerModes, RepeatWrapsAboutTwoSecondsBeforeTheEnd) {
    Rig rig(withDisc("short"));
    startStopped(rig);
    chooseMode(rig, "Repeat");
    press(rig, "N");
    press(rig, "N");
    press(rig, "P");
    press(rig, "T");  // Track Left
    press(rig, "T");
    ASSERT_EQ(timeModeText(), "Track Left");
    std::string lastLeft;
    ASSERT_TRUE(rig.runUntil(
        [&] {
            if (trackShown() == "03") lastLeft = timeShown();
            return trackShown() == "01";
        },
        25000));
    EXPECT_EQ(lastLeft, "00:02");
}

TEST(PlayerModes, TypedNumberWhileStoppedQueuesPlay) {
    Rig rig;
    startStopped(rig);
    press(rig, "1");
    EXPECT_EQ(trackShown(), "01");
    EXPECT_EQ(trackColour(), "G+*/N");  // blinking while it may still grow
    rig.runFor(1500);
    EXPECT_EQ(statusText(), "Stop");
    EXPECT_EQ(trackColour(), "G+*/N");
    ASSERT_TRUE(waitForStatus(rig, "Playing", 1000));
    EXPECT_EQ(trackShown(), "01");
    EXPECT_EQ(trackColour(), "G+/N");
    EXPECT_EQ(buttonState(rig, BtnPlay), Down);
}

TEST(PlayerModes, TypedNumbersCommitAsSoonAsNoDigitFits) {
    struct Case {
        std::string keys;
        std::string track;
    };
    // On a 12-track disc: "4" has no two-digit follower, "12" none either.
    for (const Case& c : {Case{"4", "04"}, Case{"12", "12"}, Case{"03", "03"}}) {
        Rig rig;
        startStopped(rig);
        rig.frontEnd.keys(c.keys);
        rig.runFor(500);
        EXPECT_EQ(statusText(), "Playing") << c.keys;
        EXPECT_EQ(trackShown(), c.track) << c.keys;
        EXPECT_EQ(trackColour(), "G+/N") << c.keys;
    }
}

// Whether a typed number waits for a second digit depends on the disc's last track: on a
// disc of ten tracks "1" may become "10", so it waits; a leading "0" starts no number.
TEST(PlayerModes, TypedNumbersWaitExactlyWhileAnotherDigitCouldFollow) {
    struct Case {
        std::uint8_t lastTrack;
        std::string keys;
        bool pending;       // right after the keys
        std::string track;  // what plays half a second after the keys, or 2.5 s when pending
    };
    const Case cases[] = {
        {10, "1", true, "01"}, {10, "10", false, "10"}, {9, "1", false, "01"},
        {10, "0", false, ""},  {10, "01", true, "01"},  {11, "11", false, "11"},
    };
    for (const Case& c : cases) {
        Rig rig;
        DriveReplies replies(rig.machine.interruptHandler(0x2F));
        replies.highestTrack = c.lastTrack;
        replies.leadOut = 0x2F0000;  // 47:00:00, after the start of track 12
        rig.machine.setInterrupt(0x2F, &replies);
        startStopped(rig);
        const std::string name = c.keys + " of " + std::to_string(c.lastTrack);
        for (const char key : c.keys) press(rig, std::string(1, key));
        EXPECT_EQ(rig.records.state.entryTime.has_value(), c.pending) << name;
        EXPECT_EQ(trackColour(), c.pending ? "G+*/N" : "G+/N") << name;  // blinking if pending
        rig.runFor(c.pending ? 2500 : 500);
        if (c.track.empty()) {
            EXPECT_EQ(statusText(), "Stop") << name;
        } else {
            EXPECT_EQ(statusText(), "Playing") << name;
            EXPECT_EQ(trackShown(), c.track) << name;
        }
    }
}

TEST(PlayerModes, TypedNumberWhilePlayingMovesThePlayAndIsRefusedWhilePaused) {
    Rig rig;
    startStopped(rig);
    press(rig, "P");
    rig.runFor(3000);
    press(rig, "5");
    rig.runFor(1000);
    EXPECT_EQ(statusText(), "Playing");
    EXPECT_EQ(trackShown(), "05");
    EXPECT_EQ(timeShown().substr(0, 4), "00:0");

    press(rig, "A");
    press(rig, "7");
    rig.runFor(2500);
    EXPECT_EQ(statusText(), "Pause");
    EXPECT_EQ(trackShown(), "05");
    EXPECT_EQ(rig.records.state.entryTrack, 0);

    press(rig, "P");
    press(rig, "9");  // 9 on a 12-track disc: at once
    rig.runFor(500);
    EXPECT_EQ(statusText(), "Playing");
    EXPECT_EQ(trackShown(), "09");
    press(rig, "S");
    press(rig, "1");  // 1 could become 10 to 12: waits, then plays
    EXPECT_EQ(trackShown(), "01");
    EXPECT_EQ(trackColour(), "G+*/N");
    rig.runFor(2500);
    EXPECT_EQ(statusText(), "Playing");
    EXPECT_EQ(trackShown(), "01");
}

// At midnight the day clock reads 0: a digit typed then is pending all the same, commits,
// and the next number still works.
TEST(PlayerModes, TypedNumberInTheFirstTickAfterMidnight) {
    RigOptions options;
    options.start.msSinceMidnight = 86'400'000 - 8'000;
    Rig rig(options);
    startStopped(rig);
    ASSERT_TRUE(rig.runUntil([] { return DAYSECONDS() < 0.05; }, 10'000));
    press(rig, "1");  // could become 10 to 12: pending for 2 s
    ASSERT_DOUBLE_EQ(DAYSECONDS(), 0.0);
    ASSERT_EQ(rig.records.state.entryTrack, 1);
    rig.runFor(2500);
    EXPECT_EQ(statusText(), "Playing");
    EXPECT_EQ(trackShown(), "01");
    press(rig, "S");
    press(rig, "5");
    rig.runFor(500);
    EXPECT_EQ(statusText(), "Playing");
    EXPECT_EQ(trackShown(), "05");
}

TEST(PlayerModes, TypedNumberThenPauseResumesWhereItPaused) {
    Rig rig;
    startStopped(rig);
    press(rig, "P");
    rig.runFor(5000);
    press(rig, "1");
    press(rig, "A");
    const std::string paused = timeShown();
    rig.runFor(2500);  // the commit queues Play, which resumes
    EXPECT_EQ(statusText(), "Playing");
    EXPECT_EQ(trackShown(), "01");
    EXPECT_GE(timeShown(), paused);
}

}  // namespace
}  // namespace tondel::testing
