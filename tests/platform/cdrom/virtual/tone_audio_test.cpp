// The built-in discs' synthesized audio: each track's pitch on each side at -12 dBFS, phase
// continuous in the absolute sample index, silence where no audio track sounds, and edges
// that do not click.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/cdrom/virtual/builtin_discs.h"
#include "platform/cdrom/virtual/tone_audio.h"
#include "support/sound_signal.h"

namespace tondel::platform {
namespace {

using testing::frequency;
using testing::largestStep;
using testing::side;

constexpr auto kSector = static_cast<std::int64_t>(kFramesPerSector);

// Interleaved samples of `count` sectors from `sector` on, read in one call.
std::vector<std::int16_t> readSectors(DiscAudio& audio, std::int64_t sector, std::int64_t count) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count) * kSectorBytes);
    EXPECT_TRUE(audio.read(sector, bytes));
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return samples;
}

Disc disc(std::string_view name) {
    std::optional<Disc> found = builtInDisc(name);
    EXPECT_TRUE(found && found->audio);
    return *found;
}

TEST(CdToneAudio, EachTrackSoundsItsPitchOnTheLeftAndAThirdHigherOnTheRight) {
    // clang-format off
    struct Case { const char* disc; int track; double left; };
    const Case cases[] = {
        {"demo", 1, 220.0}, {"demo", 3, 246.94}, {"demo", 12, 415.30},
        {"mixed", 2, 233.08}, {"enhanced", 4, 261.63},
    };
    // clang-format on
    for (const Case& c : cases) {
        Disc d = disc(c.disc);
        const std::int64_t start = discTrack(d, c.track)->start;
        const auto samples = readSectors(*d.audio, start + 75, 75);  // one second, well inside
        const auto left = side(samples, 0, 0, 75 * kSector);
        const auto right = side(samples, 1, 0, 75 * kSector);
        SCOPED_TRACE(std::string(c.disc) + " track " + std::to_string(c.track));
        EXPECT_NEAR(frequency(left), c.left, 0.05);
        EXPECT_NEAR(frequency(right), c.left * 1.25, 0.05);
        // -12 dBFS peak: 8231 of 32767; RMS of a sine is 3 dB below its peak.
        EXPECT_NEAR(*std::max_element(left.begin(), left.end()), 8231, 1);
        EXPECT_NEAR(testing::rmsDb(left), -12.0 - 3.0103, 0.02);
    }
}

TEST(CdToneAudio, AnySectorReadAloneIsTheSameAsReadInARun) {
    Disc d = disc("demo");
    // Late on the disc too, where the absolute phase is largest.
    for (std::int64_t first : {msfFrames(0, 2, 0), msfFrames(8, 1, 15) + 10, msfFrames(43, 0, 0)}) {
        const auto run = readSectors(*d.audio, first, 6);
        for (std::int64_t i = 0; i < 6; ++i) {
            const auto alone = readSectors(*d.audio, first + i, 1);
            EXPECT_TRUE(std::equal(alone.begin(), alone.end(),
                                   run.begin() + static_cast<std::ptrdiff_t>(2 * i * kSector)))
                << first + i;
        }
        // And the sectors join without a step beyond the tone's own (a slope of 2*pi*f*A/rate).
        const double slope = 2 * M_PI * toneFrequency(12) * 1.25 * kToneAmplitude / kSampleRate;
        EXPECT_LE(largestStep(side(run, 1, 0, 6 * kSector)), slope + 1);
    }
    // The sample values follow the phase of the absolute sample index (track 6 here).
    const std::int64_t n = msfFrames(20, 0, 0) * kSector;
    const auto at = readSectors(*d.audio, msfFrames(20, 0, 0), 1);
    EXPECT_NEAR(at[2 * 100], toneValue(toneFrequency(6), n + 100), 1.0);
    EXPECT_NEAR(at[2 * 100 + 1], toneValue(toneFrequency(6) * 1.25, n + 100), 1.0);
}

TEST(CdToneAudio, PregapsDataTracksAndTheLeadOutAreSilent) {
    // clang-format off
    struct Case { const char* disc; std::int64_t sector; };
    const Case silent[] = {
        {"demo", 0}, {"demo", msfFrames(0, 1, 74)},          // before track 1
        {"demo", msfFrames(4, 10, 37)}, {"demo", msfFrames(4, 12, 36)},  // track 2's pregap
        {"demo", msfFrames(45, 12, 0)}, {"demo", msfFrames(60, 0, 0)},   // the lead-out on
        {"data", msfFrames(10, 0, 0)},                       // a data track
        {"mixed", msfFrames(11, 57, 0)},                     // the data track before track 2
        {"enhanced", msfFrames(16, 0, 0)},                   // the data track after the audio
    };
    // clang-format on
    for (const Case& c : silent) {
        Disc d = disc(c.disc);
        const auto samples = readSectors(*d.audio, c.sector, 1);
        EXPECT_TRUE(
            std::all_of(samples.begin(), samples.end(), [](std::int16_t s) { return s == 0; }))
            << c.disc << " " << c.sector;
    }
    Disc demo = disc("demo");
    const auto sounding = readSectors(*demo.audio, msfFrames(4, 12, 37), 2);  // track 2 begins
    EXPECT_GT(largestStep(side(sounding, 0, 0, 2 * kSector)), 100);
}

TEST(CdToneAudio, ATrackFadesInAndOutAtItsEdgesWithoutAStep) {
    Disc d = disc("short");
    // Track 1 ends where track 2's pregap begins (0:20:00); track 2 sounds from 0:22:00.
    for (std::int64_t edge : {msfFrames(0, 20, 0), msfFrames(0, 22, 0), msfFrames(0, 2, 0)}) {
        const auto samples = readSectors(*d.audio, edge - 2, 4);
        for (int which : {0, 1}) {
            const auto x = side(samples, which, 0, 4 * kSector);
            const double slope =
                2 * M_PI * toneFrequency(2) * (which ? 1.25 : 1.0) * kToneAmplitude / kSampleRate;
            EXPECT_LE(largestStep(x), slope + 1) << edge;
            EXPECT_EQ(x[2 * kSector - 1] * x[2 * kSector], 0.0) << "silent on one side of " << edge;
        }
    }
}

}  // namespace
}  // namespace tondel::platform
