// The heard position of a PulseAudio stream, in frames of 44,100 a second.
#include "platform/audio/output/pulse/pulse_timing.h"

#include <algorithm>

#include "platform/audio/output/sound_output.h"

namespace tondel::platform {

PulseReading pulseReading(std::int64_t readBytes, std::uint64_t sinkUs, std::int64_t ageUs,
                          bool playing, std::chrono::steady_clock::time_point now) {
    constexpr std::int64_t kFrameBytes = std::int64_t{kOutputChannels} * 2;
    // Multiplying before dividing keeps the precision, and the result is rounded down: a latency
    // of 20,000 us gives 20,000 * 44,100 / 1,000,000 = 882 frames.
    const auto held = static_cast<std::int64_t>(sinkUs * kOutputRate / 1'000'000);
    // The heard frame may come out negative while the device holds more than was read;
    // pulseHeardFrame() clamps it. A negative age counts as 0, so the stamp is never later than
    // `now`.
    return {readBytes / kFrameBytes - held,
            now - std::chrono::microseconds(std::max<std::int64_t>(0, ageUs)), playing,
            readBytes / kFrameBytes};
}

std::int64_t pulseHeardFrame(const PulseReading& reading, std::chrono::steady_clock::time_point now,
                             std::int64_t sentFrames) {
    const auto since =
        std::chrono::duration_cast<std::chrono::microseconds>(now - reading.at).count();
    const std::int64_t frame =
        reading.heardFrame + std::max<std::int64_t>(0, since) * kOutputRate / 1'000'000;
    const std::int64_t limit =
        reading.playing ? sentFrames : std::min(sentFrames, reading.readFrame);
    // std::clamp is undefined when its upper bound is below its lower, hence the inner max.
    return std::clamp<std::int64_t>(frame, 0, std::max<std::int64_t>(0, limit));
}

}  // namespace tondel::platform
