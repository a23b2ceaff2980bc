// What the drive tells the player's waits: the frames at which a player's play-mode steps
// can act or the track or index changes, checked frame by frame against what the player
// sees there; and the virtual drive's answers in milliseconds of its clock (spin-up, play
// end, the next step, a given frame).
#include <gtest/gtest.h>

#include <tuple>

#include "platform/cdrom/disc/disc.h"
#include "platform/cdrom/virtual/builtin_discs.h"
#include "platform/cdrom/virtual/virtual_drive.h"
#include "player/player.h"

namespace tondel::platform {
namespace {

DiscTrack track(std::int64_t start, bool data = false) {
    DiscTrack t;
    t.start = start;
    t.data = data;
    return t;
}

// Three audio tracks whose starts and lead-out fall on different frames of their seconds,
// the third with a pregap of 50 frames as an image's sheet may give it, and a data track
// after them, so that every time reference has seconds of its own.
Disc oddDisc() {
    Disc disc;
    disc.name = "odd";
    disc.tracks = {track(150), track(msfFrames(0, 9, 37)), track(msfFrames(0, 17, 61)),
                   track(msfFrames(0, 30, 5), true)};
    disc.tracks[2].pregapStart = msfFrames(0, 17, 11);
    disc.leadOut = msfFrames(0, 41, 44);
    return disc;
}

// What a player's steps see at a frame: track and index, whether Scan's 11 seconds into the
// track have been reached, and whether the time left in the track has reached the
// end-of-track windows (199 and 74 frames before its end). The marks the player announces
// must tell the drive each of these.
auto seen(const Disc& disc, std::int64_t frame) {
    const SubchannelPosition at = locate(disc, frame);
    std::int64_t left = -1;
    if (at.track != 0 && at.index == 1) {
        const DiscTrack* next = discTrack(disc, at.track + 1);
        left = (next != nullptr ? next->start : disc.leadOut) - frame;
    }
    return std::tuple{at.track, at.index, at.index == 1 && at.relative >= 11 * kFramesPerSecond,
                      left >= 0 && left <= 199, left >= 0 && left <= 74};
}

TEST(CdWakeups, TheNextStepFrameIsTheFirstAtWhichThePlayersStepsSeeSomethingElse) {
    for (const Disc& disc : {oddDisc(), *builtInDisc("demo")}) {
        const std::int64_t last = std::min<std::int64_t>(disc.leadOut, msfFrames(12, 0, 0));
        std::int64_t changeAt = 0;  // the first frame after `frame` that is seen otherwise
        for (std::int64_t frame = last - 1; frame >= 0; --frame) {
            if (seen(disc, frame) != seen(disc, frame + 1)) changeAt = frame + 1;
            if (changeAt == 0) continue;
            const std::int64_t next =
                std::min(nextStepFrame(disc, frame, playModeMarks()).value_or(INT64_MAX),
                         nextSubchannelFrame(disc, frame));
            ASSERT_EQ(next, changeAt) << disc.name << " at frame " << frame;
        }
    }
}

TEST(CdWakeups, TheNextTrackOrIndexIsWhereTheSubchannelMovesOn) {
    const Disc disc = oddDisc();
    for (std::int64_t frame = 0; frame < disc.leadOut; ++frame) {
        const std::int64_t next = nextSubchannelFrame(disc, frame);
        ASSERT_GT(next, frame);
        const auto trackIndex = [&](std::int64_t f) {
            const SubchannelPosition at = locate(disc, f);
            return std::pair{at.track, at.index};
        };
        for (std::int64_t f = frame + 1; f < next; ++f) {
            ASSERT_EQ(trackIndex(f), trackIndex(frame)) << frame << " to " << f;
        }
        if (next <= disc.leadOut) {
            ASSERT_NE(trackIndex(next), trackIndex(frame)) << frame;
        }
    }
}

// The drive counts its steps from the marks the player announces.
class CdWakeupsDrive : public ::testing::Test {
  protected:
    void SetUp() override { announcePlayMarks(playModeMarks()); }

    std::int64_t nowMs = 1000;
    VirtualDrive drive{[this] { return nowMs; }, oddDisc()};
};

TEST_F(CdWakeupsDrive, StoppedNothingChangesByItself) {
    EXPECT_EQ(drive.msUntilEvent(), std::nullopt);
    EXPECT_EQ(drive.msUntilStep(), std::nullopt);
    EXPECT_EQ(drive.msUntilFrame(msfFrames(0, 5, 0)), std::nullopt);
    ASSERT_EQ(drive.eject(), DeviceError::None);
    EXPECT_EQ(drive.msUntilEvent(), std::nullopt);
}

TEST_F(CdWakeupsDrive, AClosedTrayIsDueWhenTheSpinUpEnds) {
    ASSERT_EQ(drive.eject(), DeviceError::None);
    ASSERT_EQ(drive.closeTray(), DeviceError::None);
    nowMs += 400;
    EXPECT_EQ(drive.msUntilEvent(), VirtualDrive::kSpinUpMs - 400);
    nowMs += VirtualDrive::kSpinUpMs - 400 - 1;
    EXPECT_FALSE(drive.ready());
    nowMs += 1;
    EXPECT_TRUE(drive.ready());
    EXPECT_EQ(drive.msUntilEvent(), std::nullopt);
}

// While it plays, the answers are due exactly when the position reaches the frame: not a
// millisecond before, and the position is there at the time given.
TEST_F(CdWakeupsDrive, PlayingTheAnswersAreDueWhenThePositionGetsThere) {
    const std::int64_t end = msfFrames(0, 21, 0);
    ASSERT_EQ(drive.play(msfFrames(0, 9, 0), end - msfFrames(0, 9, 0)), DeviceError::None);
    const Disc disc = oddDisc();
    int events = 0;
    int steps = 0;
    while (drive.playing()) {
        const std::int64_t from = drive.positionFrames();
        const std::optional<std::int64_t> stepIn = drive.msUntilStep();
        const std::optional<std::int64_t> eventIn = drive.msUntilEvent();
        ASSERT_TRUE(eventIn);
        const std::int64_t in = std::min(stepIn.value_or(INT64_MAX), *eventIn);
        const std::int64_t target =
            std::min({nextStepFrame(disc, from, playModeMarks()).value_or(INT64_MAX),
                      nextSubchannelFrame(disc, from), end});
        ASSERT_EQ(drive.msUntilFrame(target), target < end ? std::optional(in) : std::nullopt);
        nowMs += in - 1;
        ASSERT_LT(drive.positionFrames(), target) << "early at " << from;
        nowMs += 1;
        ASSERT_GE(drive.positionFrames(), target);
        events += *eventIn == in ? 1 : 0;
        steps += stepIn == in ? 1 : 0;
    }
    // Index 1 of track 2, its end windows, track 3's shortened pregap and index 1, the end.
    EXPECT_EQ(events, 4);
    EXPECT_EQ(steps, 2);
}

}  // namespace
}  // namespace tondel::platform
