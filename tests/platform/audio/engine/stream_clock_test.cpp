// The heard position after a take-back: pieces written again from an earlier frame replace
// those that had been written from there.
#include <gtest/gtest.h>

#include <vector>

#include "platform/audio/engine/stream_clock.h"

namespace tondel::platform {
namespace {

TEST(StreamClock, APieceFromAFrameTakenBackReplacesWhatFollowedIt) {
    std::int64_t nowMs = 0;
    StreamClock clock([&nowMs] { return nowMs; });
    clock.setSound(true);
    clock.setRunning(true);
    // A play, then a fade-out to a pause and its silence, written ahead.
    const std::vector<StreamPiece> written = {
        {0, 1, 1000, true}, {500, 2, 1500, true}, {941, 2, 1941, false}};
    clock.add(written);
    clock.wrote(2000, 1500);
    // Taken back to frame 600, and a new play from there.
    const std::vector<StreamPiece> again = {{600, 3, 90'000, true}};
    clock.add(again);
    for (const std::int64_t heard : {700, 1000, 1900}) {
        clock.wrote(2000, 2000 - heard);
        const HeardPosition at = clock.heard(3);
        EXPECT_EQ(at.kind, HeardPosition::Kind::Heard) << heard;
        EXPECT_EQ(at.sample, 90'000 + heard - 600) << heard;
    }
}

}  // namespace
}  // namespace tondel::platform
