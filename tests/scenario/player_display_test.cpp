// Scenarios of the display refresh while a disc plays: the four time modes with the sign
// cell, the countdown through the pause before a track, and what the digits show when the
// drive's position report fails or names no track of the disc.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/trace.h"
#include "support/player_drive_replies.h"
#include "support/player_screen.h"

namespace tondel::testing {
namespace {

int secondsOf(const std::string& shown) {
    return std::stoi(shown.substr(0, 2)) * 60 + std::stoi(shown.substr(3, 2));
}

void chooseTimeMode(Rig& rig, const std::string& mode) {
    for (int i = 0; i < 4 && timeModeText() != mode; ++i) press(rig, "T");
    ASSERT_EQ(timeModeText(), mode);
}

struct Reading {
    std::string time;
    bool sign = false;
};

Reading readMode(Rig& rig, const std::string& mode) {
    chooseTimeMode(rig, mode);
    return {timeShown(), signShown()};
}

TEST(PlayerDisplay, FourTimeModesWhilePlaying) {
    Rig rig;
    startStopped(rig);
    press(rig, "P");
    EXPECT_EQ(platform::screenText(5, 51, 10), " Playing  ");
    rig.runFor(20000);  // track 1, about 0:20 in, 0:22 on the disc

    const Reading track = readMode(rig, "Track Time");
    const Reading discLeft = readMode(rig, "Disc Left");
    const Reading trackLeft = readMode(rig, "Track Left");
    const Reading disc = readMode(rig, "Disc Time");
    EXPECT_FALSE(track.sign);
    EXPECT_TRUE(discLeft.sign);
    EXPECT_TRUE(trackLeft.sign);
    EXPECT_FALSE(disc.sign);
    EXPECT_EQ(platform::screenText(7, 51, 10), "Disc Time ");

    const int at = secondsOf(track.time);
    EXPECT_NEAR(secondsOf(disc.time), at + 2, 2);                     // track 1 starts at 0:02
    EXPECT_NEAR(secondsOf(discLeft.time), 45 * 60 + 12 - 2 - at, 2);  // lead-out 45:12
    EXPECT_NEAR(secondsOf(trackLeft.time), 4 * 60 + 10 - at, 2);      // track 1: 4:10

    chooseTimeMode(rig, "Disc Left");
    const int left = secondsOf(timeShown());
    rig.runFor(3000);
    EXPECT_NEAR(secondsOf(timeShown()), left - 3, 1);  // counts down
}

// Track 1 runs into the two-second pause before track 2 (index 0).
TEST(PlayerDisplay, PauseBeforeATrackCountsDownWithTheSign) {
    for (const std::string mode : {"Track Time", "Track Left"}) {
        Rig rig;
        startStopped(rig);
        press(rig, "P");
        for (int i = 0; i < 16; ++i) press(rig, "F");  // about 4:05 on the disc
        chooseTimeMode(rig, mode);
        ASSERT_TRUE(rig.runUntil([] { return trackShown() == "02"; }, 15000)) << mode;

        // The pause before track 2 lasts two seconds; after it the time runs up (Track
        // Time, no sign) or shows the 3:48 of track 2 counting down (Track Left).
        std::vector<int> countdown;
        rig.runUntil(
            [&] {
                if (!signShown() || trackShown() != "02" || secondsOf(timeShown()) > 2) return true;
                countdown.push_back(secondsOf(timeShown()));
                return false;
            },
            5000);
        ASSERT_FALSE(countdown.empty()) << mode;
        EXPECT_LE(countdown.front(), 2) << mode;
        EXPECT_EQ(countdown.back(), 0) << mode;
        for (std::size_t i = 1; i < countdown.size(); ++i) {
            EXPECT_LE(countdown[i], countdown[i - 1]) << mode;
        }

        rig.runFor(2500);  // index 1: the sign shows only as a time left
        EXPECT_EQ(trackShown(), "02") << mode;
        if (mode == "Track Time") {
            EXPECT_FALSE(signShown());
            EXPECT_EQ(timeShown(), "00:02");
        } else {
            EXPECT_TRUE(signShown());
            EXPECT_EQ(timeShown(), "03:46");  // 3:48 long
        }
    }
}

// A position past the end of the track, or of the disc, would leave a time below zero: the
// digits show 00:00 instead. Track 1 of the short disc is 20 s long; the disc ends at 1:02.
TEST(PlayerDisplay, ATimeLeftBelowZeroShowsZero) {
    struct Case {
        int presses;  // of T after Play (Track Time): 1 Disc Left, 2 Track Left
        std::array<std::uint8_t, 3> position;
        const char* shown;
    };
    const Case cases[] = {
        {2, {0, 19, 0}, "00:01"}, {2, {0, 19, 74}, "00:00"}, {2, {0, 20, 0}, "00:00"},
        {2, {0, 20, 1}, "00:00"}, {2, {0, 59, 74}, "00:00"}, {2, {1, 30, 0}, "00:00"},
        {1, {1, 1, 0}, "00:01"},  {1, {1, 2, 0}, "00:00"},   {1, {1, 2, 1}, "00:00"},
        {1, {2, 0, 0}, "00:00"},
    };
    for (const Case& c : cases) {
        Rig rig(withDisc("short"));
        DriveReplies replies(rig.machine.interruptHandler(0x2F));
        rig.machine.setInterrupt(0x2F, &replies);
        startStopped(rig);
        press(rig, "P");
        rig.runFor(1000);
        for (int i = 0; i < c.presses; ++i) press(rig, "T");
        ASSERT_EQ(timeModeText(), c.presses == 1 ? "Disc Left" : "Track Left");
        (c.presses == 1 ? replies.qDiscTime : replies.qTrackTime) = c.position;
        replies.qTrack = 0x01;
        rig.runFor(300);
        EXPECT_EQ(timeShown(), c.shown) << timeModeText() << " at " << int{c.position[0]} << ":"
                                        << int{c.position[1]} << "." << int{c.position[2]};
        EXPECT_TRUE(signShown());
    }
}

// The internal-error report names each procedure after its function: a fault while the
// refresh reads the playing position unwinds through CDAUQINFO, then DISPACTION, the
// outermost procedure of the pass.
TEST(PlayerDisplay, AFaultWhileReadingThePositionTracesTheFullProcedureNames) {
    Rig rig;
    DriveReplies replies(rig.machine.interruptHandler(0x2F));
    rig.machine.setInterrupt(0x2F, &replies);
    startStopped(rig);
    press(rig, "P");
    takeUnwound();
    replies.throwOnQ = true;

    EXPECT_THROW(rig.pass(), std::runtime_error);
    const std::vector<std::string> trace = takeUnwound();
    const auto reading = std::find(trace.begin(), trace.end(), "CDAUQINFO");
    ASSERT_NE(reading, trace.end());
    EXPECT_NE(std::find(reading, trace.end(), "DISPACTION"), trace.end());
    EXPECT_EQ(trace.back(), "DISPACTION");
}

TEST(PlayerDisplay, FailedPositionRequestKeepsTheDigits) {
    for (const std::string mode : {"Track Time", "Disc Left", "Track Left"}) {
        Rig rig;
        DriveReplies replies(rig.machine.interruptHandler(0x2F));
        rig.machine.setInterrupt(0x2F, &replies);
        startStopped(rig);
        press(rig, "P");
        chooseTimeMode(rig, mode);
        rig.runFor(5000);
        const std::string track = trackShown();
        const std::string time = timeShown();
        const bool sign = signShown();
        replies.failQ = true;
        rig.runFor(3000);
        EXPECT_EQ(statusText(), "Playing") << mode;
        EXPECT_EQ(trackShown(), track) << mode;
        EXPECT_EQ(timeShown(), time) << mode;
        EXPECT_EQ(signShown(), sign) << mode;
        press(rig, "F");  // no position to step from: the play goes on where it is

        replies.failQ = false;
        rig.runFor(200);
        const int moved = secondsOf(timeShown()) - secondsOf(time);
        EXPECT_NEAR(mode == "Track Time" ? moved : -moved, 3, 1) << mode;
    }
}

// The drive reports track AAh (the lead-out area): the display keeps the track it was on,
// shows that track's end, and nothing indexes past the track table.
TEST(PlayerDisplay, LeadOutTrackNumberKeepsTheLastTrack) {
    struct Case {
        int nexts;
        std::string track;
        std::string length;
    };
    for (const Case& c : {Case{11, "12", "03:04"}, Case{0, "01", "04:10"}}) {
        Rig rig;
        DriveReplies replies(rig.machine.interruptHandler(0x2F));
        rig.machine.setInterrupt(0x2F, &replies);
        startStopped(rig);
        for (int i = 0; i < 4; ++i) press(rig, "M");  // Repeat: its step reads the track too
        ASSERT_EQ(modeText(), "Repeat");
        for (int i = 0; i < c.nexts; ++i) press(rig, "N");
        press(rig, "P");
        rig.runFor(2000);
        replies.qTrack = 0xAA;
        rig.runFor(1000);
        EXPECT_EQ(statusText(), "Playing");
        EXPECT_EQ(trackShown(), c.track);
        EXPECT_EQ(timeShown(), c.length);
        EXPECT_FALSE(signShown());
        EXPECT_EQ(readMode(rig, "Track Left").time, "00:00");
        EXPECT_TRUE(signShown());
        EXPECT_EQ(trackShown(), c.track);
        rig.runFor(3000);
        EXPECT_EQ(statusText(), "Playing");
        EXPECT_EQ(trackShown(), c.track);
    }
}

}  // namespace
}  // namespace tondel::testing
