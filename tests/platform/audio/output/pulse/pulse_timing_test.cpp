// The heard position of a PulseAudio stream from the server's timing answers, checked against
// answers worked out by hand: what the device still holds is not yet heard, an answer's age
// counts, and the position moves with the clock, beyond what the server read only while the
// stream plays.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/audio/output/pulse/pulse_timing.h"

namespace tondel::platform {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr std::int64_t kSecondBytes = std::int64_t{44100} * 4;

TEST(PulseTiming, TheHeardFrameIsWhatTheServerReadLessWhatItsDeviceHolds) {
    const Clock::time_point now = Clock::now();
    struct Case {
        const char* label;
        std::int64_t readBytes;
        std::uint64_t sinkUs;
        std::int64_t ageUs;
        bool playing;
        Clock::duration later;  // asked this long after the answer came
        std::int64_t sent;
        std::int64_t heard;
    };
    // clang-format off
    const Case cases[] = {
        {"2 s read, 50 ms of it in the device", 2 * kSecondBytes, 50'000, 0, true, {}, 100'000,
         88'200 - 2'205},
        {"the same answer 20 ms old, asked 30 ms later", 2 * kSecondBytes, 50'000, 20'000, true,
         milliseconds(30), 100'000, 88'200 - 2'205 + 2'205},
        {"a stream that ran dry plays out what its device took", 2 * kSecondBytes, 50'000,
         20'000, false, milliseconds(20), 100'000, 88'200 - 2'205 + 1'764},
        {"...and stands still at what the server read", 2 * kSecondBytes, 50'000, 20'000, false,
         milliseconds(80), 100'000, 88'200},
        {"never beyond what was sent", 2 * kSecondBytes, 0, 0, true, milliseconds(500), 90'000,
         90'000},
        {"never before the start", 400, 20'000, 0, true, {}, 1'000, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        const PulseReading reading = pulseReading(c.readBytes, c.sinkUs, c.ageUs, c.playing, now);
        EXPECT_EQ(pulseHeardFrame(reading, now + c.later, c.sent), c.heard) << c.label;
    }
}

}  // namespace
}  // namespace tondel::platform
