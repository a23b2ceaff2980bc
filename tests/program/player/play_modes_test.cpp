// The play-mode step at exactly the frames where it starts to act: Scan once the position
// in the track is past 0:10, Shuffle and Repeat inside the windows before the end of a
// track. The drive is a recording one whose Q-channel reply the test sets frame by frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/player.h"
#include "support/cd_recording_drive.h"
#include "support/screen_rig.h"

namespace tondel::testing {
namespace {

using platform::Msf;

constexpr RedBookAddress msf(int minute, int second, int frame) {
    return static_cast<RedBookAddress>(minute << 16 | second << 8 | frame);
}

// Three audio tracks of 20 s from 0:02:00; the lead-out at 1:02:00.
struct ThreeTracks {
    DiscInfo disc{1, 3, msf(1, 2, 0), 1};
    TrackTable tracks;
    ThreeTracks() {
        tracks.entries.resize(4);
        for (int t = 1; t <= 3; ++t) {
            tracks.entries[static_cast<std::size_t>(t)] = {msf(0, 2 + 20 * (t - 1), 0),
                                                           msf(0, 20, 0), false};
        }
    }
};

// One play-mode step while `track` plays at `position` within it: the requests it sent
// after the position request.
std::vector<std::string> stepAt(int mode, int track, Msf position) {
    RecordingDrive fake;
    fake.playing = true;
    fake.q.track = static_cast<std::uint8_t>(track);  // BCD of 1 to 3
    fake.q.index = 1;
    fake.q.trackTime = position;
    CdMachine cd(&fake);
    DriveState drive{4};
    ThreeTracks disc;
    disc.disc.currentTrack = track;
    PlayerState state;
    state.status = StPlaying;
    state.playMode = mode;
    playStep(drive, disc.disc, disc.tracks, state);
    EXPECT_EQ(state.status, StPlaying);  // the step never changes the status
    if (fake.calls.empty() || fake.calls.front() != "q") {
        ADD_FAILURE() << "the step did not read the position first";
        return fake.calls;
    }
    return {fake.calls.begin() + 1, fake.calls.end()};
}

using Calls = std::vector<std::string>;
// Track 2 from 0:22:00 (frame 1650) and track 1 from 0:02:00 (frame 150), each to the
// lead-out at 1:02:00 (frame 4650).
const Calls kPlaysTrack2{"stop", "play 1650 3000"};
const Calls kPlaysTrack1{"stop", "play 150 4500"};
const Calls kEndsThePlay{"stop", "stop"};

TEST(PlayerModeSteps, ScanMovesOnOncePastTenSeconds) {
    struct Case {
        int track;
        Msf position;
        Calls calls;
    };
    const Case cases[] = {
        {1, {0, 0, 0}, {}},
        {1, {0, 10, 0}, {}},
        {1, {0, 10, 74}, {}},
        {1, {0, 11, 0}, kPlaysTrack2},
        {1, {1, 0, 0}, kPlaysTrack2},  // a minute in, though the seconds are 0
        {3, {0, 10, 74}, {}},
        {3, {0, 11, 0}, kEndsThePlay},  // after the last track the play ends
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stepAt(ModeScan, c.track, c.position), c.calls)
            << "track " << c.track << " at " << int{c.position.minute} << ":"
            << int{c.position.second} << "." << int{c.position.frame};
    }
}

// Time left in a 20 s track: the step acts from 2 s 49 frames down to 2 s 0 frames, from
// 1 s 74 down to 1 s 51 and from 0 s 74 down to 0 s 51, and at no other time left.
TEST(PlayerModeSteps, RepeatAndShuffleActOnlyInsideTheWindowsBeforeTheEnd) {
    struct Case {
        int secondsLeft;
        int framesLeft;
        bool acts;
    };
    const Case cases[] = {
        {3, 0, false}, {2, 74, false}, {2, 50, false}, {2, 49, true}, {2, 0, true},
        {1, 74, true}, {1, 51, true},  {1, 50, false}, {1, 0, false}, {0, 74, true},
        {0, 51, true}, {0, 50, false}, {0, 1, false},  {0, 0, false},
    };
    for (const Case& c : cases) {
        const int left = c.secondsLeft * 75 + c.framesLeft;
        const int at = 20 * 75 - left;
        const Msf position{0, static_cast<std::uint8_t>(at / 75),
                           static_cast<std::uint8_t>(at % 75)};
        const std::string name =
            std::to_string(c.secondsLeft) + " s " + std::to_string(c.framesLeft) + " left";
        // Repeat acts on the last track only, by going back to the first.
        EXPECT_EQ(stepAt(ModeRepeat, 3, position), c.acts ? kPlaysTrack1 : Calls{}) << name;
        EXPECT_EQ(stepAt(ModeRepeat, 2, position), Calls{}) << name;
        ScreenRig clock;  // Shuffle's choice reads the day clock
        const Calls shuffled = stepAt(ModeShuffle, 1, position);
        EXPECT_EQ(shuffled.size(), c.acts ? 2u : 0u) << name;
        if (c.acts && shuffled.size() == 2) {
            EXPECT_EQ(shuffled[0], "stop") << name;
            EXPECT_TRUE(shuffled[1] == kPlaysTrack2[1] || shuffled[1] == "play 3150 1500")
                << name << ": " << shuffled[1];
        }
    }
}

}  // namespace
}  // namespace tondel::testing
