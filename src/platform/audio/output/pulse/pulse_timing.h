// Where the listener of a PulseAudio stream is, from the server's timing answers: the frames
// the server has read of the stream, less what its device still holds (the sink's latency),
// as of the moment the answer was stamped; carried on from there by the monotonic clock.
// A stream that does not play (its queue ran dry, or it is corked) may still be heard: its
// device plays on what it took, up to the read index.
#pragma once

#include "platform/internal.h"

#include <chrono>
#include <cstdint>

namespace tondel::platform {

struct PulseReading {
    std::int64_t heardFrame = 0;  // the frame the listener heard at `at`
    std::chrono::steady_clock::time_point at{};
    bool playing = false;
    std::int64_t readFrame = 0;  // what the server had read: all the device may play
};

// One timing answer: `readBytes` of the stream read by the server, `sinkUs` of them still in
// its device, stamped `ageUs` before `now`.
PulseReading pulseReading(std::int64_t readBytes, std::uint64_t sinkUs, std::int64_t ageUs,
                          bool playing, std::chrono::steady_clock::time_point now);

// The listener's frame at `now`: the reading's, moved on by the clock, never beyond the
// `sentFrames` written (beyond the read frame unless the stream plays) nor before the
// stream's start.
std::int64_t pulseHeardFrame(const PulseReading& reading, std::chrono::steady_clock::time_point now,
                             std::int64_t sentFrames);

}  // namespace tondel::platform
