// De-emphasis heard as the WAV back end records a disc image's sound: a CUE sheet names the
// same WAVE file of sine tones twice, the second time with FLAGS PRE, and the two tracks'
// levels are compared with the 50/15 µs curve. The mixer chip stays at full level.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

#include "platform/audio/engine/audio_engine.h"
#include "platform/audio/engine/deemphasis.h"
#include "platform/audio/output/wav_file_output.h"
#include "platform/cdrom/open_disc.h"
#include "platform/cdrom/virtual/virtual_drive.h"
#include "platform/machine/machine.h"
#include "support/image_files.h"
#include "support/sound_signal.h"

namespace tondel::platform {
namespace {

using testing::ImageFolder;
using Bytes = std::vector<std::uint8_t>;

constexpr std::int64_t kSector = 588;        // frames
constexpr std::int64_t kTrackSectors = 300;  // 4 s
constexpr std::int64_t kToneFrames = kSampleRate;
constexpr double kAmplitude = 12000;
constexpr std::array<double, 4> kTones = {1000, 5000, 10000, 16000};

// The analog curve: H(f) = (1 + j f/f2) / (1 + j f/f1), 50 and 15 µs.
double curveDb(double hz) {
    const double f1 = 1 / (2 * std::numbers::pi * 50e-6);
    const double f2 = 1 / (2 * std::numbers::pi * 15e-6);
    return 20 * std::log10(std::abs(std::complex(1.0, hz / f2) / std::complex(1.0, hz / f1)));
}

void putSample(Bytes& out, double value) {
    const auto sample = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lrint(value)));
    out.push_back(static_cast<std::uint8_t>(sample & 0xFF));
    out.push_back(static_cast<std::uint8_t>(sample >> 8));
}

// One second of each tone in turn, left in kTones' order and right in the reverse one, so
// that each side carries another frequency at every moment.
Bytes tonePcm() {
    Bytes pcm;
    for (std::int64_t n = 0; n < kTrackSectors * kSector; ++n) {
        const auto tone = static_cast<std::size_t>(n / kToneFrames);
        const double t = static_cast<double>(n) / kSampleRate;
        putSample(pcm, kAmplitude * std::sin(2 * std::numbers::pi * kTones[tone] * t));
        putSample(pcm, kAmplitude * std::sin(2 * std::numbers::pi * kTones[3 - tone] * t));
    }
    return pcm;
}

// `frames` of a 250 Hz cosine from frame `from` on, both sides: at a multiple of 44,100 it
// stands at its peak.
Bytes cosinePcm(std::int64_t from, std::int64_t frames) {
    Bytes pcm;
    for (std::int64_t n = from; n < from + frames; ++n) {
        const double value = kAmplitude * std::cos(2 * std::numbers::pi * 250 *
                                                   static_cast<double>(n) / kSampleRate);
        putSample(pcm, value);
        putSample(pcm, value);
    }
    return pcm;
}

std::vector<std::int16_t> samplesOf(const Bytes& bytes) {
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return samples;
}

// The sheet: track 1 plain, track 2 the same file again, flagged.
std::string sheet(const std::string& first, const std::string& second) {
    return "FILE " + first + " WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\nFILE " + second +
           " WAVE\n TRACK 02 AUDIO\n  FLAGS PRE\n  INDEX 01 00:00:00\n";
}

// The image in a drive whose sound the WAV back end records on a paced clock.
class DeemphasisPlay : public ::testing::Test {
  protected:
    ~DeemphasisPlay() override {
        if (drive) drive->setSoundClock(nullptr);
        machine.detachPorts(&chip);
    }

    void load(const std::string& path, bool deemphasis) {
        OpenedDisc opened = openDisc(path);
        if (!opened.ok()) throw std::runtime_error(opened.error());
        drive = std::make_unique<VirtualDrive>([this] { return ms(); }, *std::move(opened));
        engine = std::make_unique<AudioEngine>(*output, drive->playState(), &chip,
                                               [this] { return ms(); });
        engine->setDeemphasis(deemphasis);
        chip.attach(machine);
        drive->setSoundClock(engine.get());
    }
    std::int64_t ms() const { return nowNs / 1'000'000; }
    std::int64_t start(int track) { return discTrack(*drive->disc(), track)->start; }

    // Plays the whole disc from track 1 and records it; the samples of each track after.
    void playBothTracks() {
        ASSERT_EQ(drive->play(start(1), 2 * kTrackSectors), DeviceError::None);
        const auto blocks = (2 * kTrackSectors + 10) * kSector / AudioEngine::kBlockFrames;
        for (std::int64_t i = 0; i < blocks; ++i) ASSERT_TRUE(engine->step());
        output->close();
    }
    // The recorded bytes of track `track`'s sample frames [from, from + frames).
    Bytes recorded(int track, std::int64_t from, std::int64_t frames) {
        const std::int64_t stream =
            AudioEngine::kLeadInFrames + (start(track) - start(1)) * kSector + from;
        return testing::recordedFrames(folder / "out.wav", stream, frames);
    }

    ImageFolder folder;
    std::int64_t nowNs = 1'000'000'000;
    std::unique_ptr<SoundOutput> output = makeWavFileOutput(
        folder / "out.wav",
        PaceClock{[this] { return nowNs; },
                  [this](std::int64_t deadline) { nowNs = std::max(nowNs, deadline); }});
    Machine machine;
    MixerChip chip{0x220};
    std::unique_ptr<VirtualDrive> drive;
    std::unique_ptr<AudioEngine> engine;
};

TEST_F(DeemphasisPlay, AFlaggedTrackFollowsTheFiftyFifteenCurveOnEachSide) {
    folder.write("tones.wav", testing::waveFile(tonePcm()));
    folder.write("disc.cue", sheet("tones.wav", "tones.wav"));
    load(folder / "disc.cue", true);
    playBothTracks();
    const std::vector<std::int16_t> plain = samplesOf(recorded(1, 0, kTrackSectors * kSector));
    const std::vector<std::int16_t> flagged = samplesOf(recorded(2, 0, kTrackSectors * kSector));
    ASSERT_EQ(flagged.size(), plain.size());
    for (std::size_t tone = 0; tone < kTones.size(); ++tone) {
        // The middle half of each tone's second, clear of the steps between tones.
        const auto from = static_cast<std::int64_t>(tone) * kToneFrames + kToneFrames / 4;
        const std::int64_t to = from + kToneFrames / 2;
        for (int side = 0; side < 2; ++side) {
            const double hz = kTones[side == 0 ? tone : 3 - tone];
            const double gain = testing::rmsDb(testing::side(flagged, side, from, to)) -
                                testing::rmsDb(testing::side(plain, side, from, to));
            EXPECT_NEAR(gain, curveDb(hz), 0.3) << hz << " Hz, side " << side;
        }
    }
}

// With de-emphasis off the flagged track is heard as stored, as the plain one always is.
class DeemphasisSwitch : public DeemphasisPlay, public ::testing::WithParamInterface<bool> {};

INSTANTIATE_TEST_SUITE_P(Deemphasis, DeemphasisSwitch, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? "Auto" : "Off";
                         });

TEST_P(DeemphasisSwitch, OnlyAutoTouchesTheFlaggedTrackAndOffIsBitExact) {
    const bool deemphasis = GetParam();
    const Bytes pcm = tonePcm();
    folder.write("tones.wav", testing::waveFile(pcm));
    folder.write("disc.cue", sheet("tones.wav", "tones.wav"));
    load(folder / "disc.cue", deemphasis);
    playBothTracks();
    // Past track 1's fade-in; track 2 runs to the lead-out, which is not faded.
    constexpr std::int64_t kFade = AudioRenderer::kFadeFrames;
    const Bytes stored(pcm.begin() + 4 * kFade, pcm.end());
    EXPECT_EQ(recorded(1, kFade, kTrackSectors * kSector - kFade), stored);
    EXPECT_EQ(recorded(2, 0, kTrackSectors * kSector) == pcm, !deemphasis);
}

// The filter runs on through every block of the play: the flagged track comes out as the
// whole track filtered in one go, not restarted at each block of the output.
TEST_F(DeemphasisPlay, TheFiltersStateCarriesAcrossTheOutputsBlocks) {
    const Bytes pcm = tonePcm();
    folder.write("tones.wav", testing::waveFile(pcm));
    folder.write("disc.cue", sheet("tones.wav", "tones.wav"));
    load(folder / "disc.cue", true);
    playBothTracks();
    std::vector<std::int16_t> expected = samplesOf(pcm);
    Deemphasis filter;
    filter.filter(expected);
    EXPECT_EQ(samplesOf(recorded(2, 0, kTrackSectors * kSector)), expected);
}

// Into a flagged track in one continuous play, at the peak of a low tone: the filter starts
// from where the sound stands, so the boundary adds no step to the tone's own.
TEST_F(DeemphasisPlay, AFlaggedTrackEnteredInPlayStartsWithoutAStep) {
    const std::int64_t frames = kTrackSectors * kSector;
    folder.write("one.wav", testing::waveFile(cosinePcm(0, frames)));
    folder.write("two.wav", testing::waveFile(cosinePcm(frames, frames)));
    folder.write("disc.cue", sheet("one.wav", "two.wav"));
    load(folder / "disc.cue", true);
    playBothTracks();
    const std::vector<std::int16_t> around = samplesOf(testing::recordedFrames(
        folder / "out.wav", AudioEngine::kLeadInFrames + frames - 200, 400));
    const int ownStep =
        static_cast<int>(std::ceil(2 * std::numbers::pi * 250 / kSampleRate * kAmplitude));
    for (int side = 0; side < 2; ++side) {
        EXPECT_LE(testing::largestStep(testing::side(around, side, 0, 400)), 2 * ownStep)
            << "side " << side;
    }
}

}  // namespace
}  // namespace tondel::platform
