// What the drive plays, as the WAV back end records it: the virtual drive, the audio engine
// and the mixer chip on a clock that the output's pacing moves. Frequencies per track and
// side, 4 dB mixer steps on their own side, a forward step that lands on its frame, a play
// across a track end without gap or repeat, and no click at pause, resume or track change.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include "platform/audio/engine/audio_engine.h"
#include "platform/audio/output/wav_file_output.h"
#include "platform/cdrom/virtual/builtin_discs.h"
#include "platform/cdrom/virtual/virtual_drive.h"
#include "platform/machine/machine.h"
#include "support/sound_signal.h"

namespace tondel::platform {
namespace {

using testing::frequency;
using testing::largestStep;
using testing::rmsDb;
using testing::side;

constexpr auto kSector = static_cast<std::int64_t>(kFramesPerSector);
constexpr std::int64_t kFade = AudioRenderer::kFadeFrames;

class SoundWavContent : public ::testing::Test {
  protected:
    SoundWavContent() {
        chip.attach(machine);
        drive.setSoundClock(&engine);
    }
    ~SoundWavContent() override {
        drive.setSoundClock(nullptr);
        machine.detachPorts(&chip);
        std::filesystem::remove(path);
    }

    std::int64_t ms() const { return nowNs / 1'000'000; }
    // Runs the audio thread's work for `seconds` of sound; the file's pacing moves the clock.
    void play(double seconds) {
        const auto blocks = static_cast<int>(seconds * kSampleRate / AudioEngine::kBlockFrames);
        for (int i = 0; i < blocks; ++i) ASSERT_TRUE(engine.step());
        written += blocks * AudioEngine::kBlockFrames;
    }
    void setCdLevels(std::uint8_t value) {
        machine.out(0x224, 0x28);
        machine.out(0x225, value);
    }
    std::int64_t qFrame() {
        QChannelInfo info;
        EXPECT_EQ(drive.qChannel(info), DeviceError::None);
        return msfFrames(info.discTime.minute, info.discTime.second, info.discTime.frame);
    }
    // The recorded samples (interleaved) after the 44-byte header.
    std::vector<std::int16_t> recorded() {
        std::ifstream in(path, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
        EXPECT_GE(bytes.size(), 44u);
        EXPECT_EQ(std::string(bytes.data() + 36, 4), "data");
        std::vector<std::int16_t> samples((bytes.size() - 44) / 2);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            samples[i] =
                static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[44 + 2 * i]) |
                                          static_cast<std::uint8_t>(bytes[45 + 2 * i]) << 8);
        }
        return samples;
    }
    std::vector<std::int16_t> source(std::int64_t sample, std::int64_t frames) {
        std::vector<std::int16_t> out(static_cast<std::size_t>(2 * frames));
        SampleReader reader;
        reader.use(drive.disc()->audio);
        reader.read(sample, out);
        return out;
    }
    std::int64_t trackStart(int track) { return discTrack(*drive.disc(), track)->start; }

    std::int64_t nowNs = 1'000'000'000;
    std::string path = (std::filesystem::temp_directory_path() /
                        ("tondel-content-" + std::to_string(::getpid()) + ".wav"))
                           .string();
    std::unique_ptr<SoundOutput> output = makeWavFileOutput(
        path, PaceClock{[this] { return nowNs; },
                        [this](std::int64_t deadline) { nowNs = std::max(nowNs, deadline); }});
    Machine machine;
    MixerChip chip{0x220};
    VirtualDrive drive{[this] { return ms(); }, builtInDisc("demo")};
    AudioEngine engine{*output, drive.playState(), &chip, [this] { return ms(); }};
    std::int64_t written = AudioEngine::kLeadInFrames;  // stream frames, the lead-in first
};

TEST_F(SoundWavContent, TracksSoundTheirPitchesAndPauseResumeAndTrackChangeDoNotClick) {
    const std::int64_t end = drive.disc()->leadOut - 150;
    ASSERT_EQ(drive.play(trackStart(1), end - trackStart(1)), DeviceError::None);
    const std::int64_t track1 = written;
    play(1.5);
    ASSERT_EQ(drive.stopAudio(), DeviceError::None);
    const std::int64_t paused = written;
    play(0.5);
    const std::int64_t resumed = written;
    ASSERT_EQ(drive.resumeAudio(), DeviceError::None);
    play(1.0);
    ASSERT_EQ(drive.play(trackStart(3), end - trackStart(3)), DeviceError::None);
    const std::int64_t track3 = written;
    play(1.5);
    output->close();

    const auto wav = recorded();
    ASSERT_EQ(static_cast<std::int64_t>(wav.size()), 2 * written);
    EXPECT_NEAR(frequency(side(wav, 0, track1 + 4410, track1 + 48510)), 220.0, 1.0);
    EXPECT_NEAR(frequency(side(wav, 1, track1 + 4410, track1 + 48510)), 275.0, 1.0);
    EXPECT_NEAR(frequency(side(wav, 0, track3 + 4410, track3 + 48510)), 246.94, 1.0);
    // Silence while paused, once the pause's fade-out is over.
    const auto pause = side(wav, 0, paused + kFade, resumed);
    EXPECT_TRUE(std::all_of(pause.begin(), pause.end(), [](double v) { return v == 0; }));
    for (int which : {0, 1}) {
        // Track 3's tone is the higher; its own largest step bounds every step of the file.
        const int own = largestStep(side(source(trackStart(3) * kSector, 4410), which, 0, 4410));
        EXPECT_LE(largestStep(side(wav, which, 0, written)), own) << "side " << which;
    }
}

TEST_F(SoundWavContent, EachCdStepLowersItsOwnSideByFourDecibelsAndLevelZeroIsSilence) {
    ASSERT_EQ(drive.play(trackStart(2), 60 * 75), DeviceError::None);
    struct Level {
        std::uint8_t value;  // register 28h: left level high, right level low
        std::int64_t from = 0;
        std::int64_t to = 0;
    };
    std::vector<Level> levels = {{0xFF}, {0xEF}, {0xDF}, {0xD9}, {0x0F}};
    for (Level& level : levels) {
        setCdLevels(level.value);
        play(0.1);  // past the ramp
        level.from = written;
        play(0.25);
        level.to = written;
    }
    output->close();
    const auto wav = recorded();
    const auto db = [&](const Level& level, int which) {
        return rmsDb(side(wav, which, level.from, level.to));
    };
    EXPECT_NEAR(db(levels[0], 0) - db(levels[1], 0), 4.0, 0.1);      // left 15 -> 14
    EXPECT_NEAR(db(levels[0], 1), db(levels[1], 1), 0.02);           // right unchanged
    EXPECT_NEAR(db(levels[1], 0) - db(levels[2], 0), 4.0, 0.1);      // left 14 -> 13
    EXPECT_NEAR(db(levels[2], 1) - db(levels[3], 1), 6 * 4.0, 0.1);  // right 15 -> 9
    EXPECT_NEAR(db(levels[2], 0), db(levels[3], 0), 0.02);
    const auto muted = side(wav, 0, levels[4].from, levels[4].to);
    EXPECT_TRUE(std::all_of(muted.begin(), muted.end(), [](double v) { return v == 0; }));
    EXPECT_NEAR(db(levels[4], 1), db(levels[0], 1), 0.02);
}

TEST_F(SoundWavContent, AForwardStepLandsOnItsFrameAndATrackEndIsCrossedWithoutGapOrRepeat) {
    // From 3 s before track 1's sound ends, across track 2's pregap into track 2.
    const std::int64_t from = trackStart(2) - 150 - 3 * 75;
    ASSERT_EQ(drive.play(from, 60 * 75), DeviceError::None);
    const std::int64_t began = written;
    play(6.0);
    // The player's forward step: 15 s on from where the Q-channel stands.
    const std::int64_t target = qFrame() + 15 * 75;
    ASSERT_EQ(drive.play(target, 30 * 75), DeviceError::None);
    const std::int64_t stepped = written;  // the new place crossfades in at once
    play(1.0);
    output->close();
    const auto wav = recorded();

    const std::int64_t steady = began + kFade;  // past the play's fade-in
    const auto across = source(from * kSector + kFade, stepped - steady);
    EXPECT_TRUE(std::equal(across.begin(), across.end(), wav.begin() + 2 * steady));
    // The step's sound is the source from the requested frame's first sample on: crossfaded
    // with the old over its first 10 ms, identical after.
    const auto landed = source(target * kSector, written - stepped);
    EXPECT_TRUE(
        std::equal(landed.begin() + 2 * kFade, landed.end(), wav.begin() + 2 * (stepped + kFade)));
    EXPECT_NE(landed[2 * kFade], 0);
    // Within the crossfade each sample lies between the old place's and the new one's.
    const auto left = source(from * kSector + (stepped - began), kFade);
    for (std::size_t i = 0; i < 2 * kFade; ++i) {
        const std::int16_t got = wav[2 * static_cast<std::size_t>(stepped) + i];
        EXPECT_GE(got, std::min(left[i], landed[i]) - 1) << i;
        EXPECT_LE(got, std::max(left[i], landed[i]) + 1) << i;
    }
}

}  // namespace
}  // namespace tondel::platform
