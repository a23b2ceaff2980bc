// A hardware drive played digitally, as the WAV back end records it: the sectors libcdio's
// cdda reader reads from the test double come out as the double's own samples, bit for bit
// (the mixer chip at full level); a stretch the drive cannot read is silence and the play
// goes on past it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "cdrom_double/double_samples.h"
#include "hardware/test_double.h"
#include "platform/audio/engine/audio_engine.h"
#include "platform/audio/engine/deemphasis.h"
#include "platform/audio/output/wav_file_output.h"
#include "platform/cdrom/hardware/hardware_cdrom.h"
#include "platform/machine/machine.h"
#include "support/image_files.h"

namespace tondel::platform {
namespace {

using namespace tondel::testing::hardware;
using Bytes = std::vector<std::uint8_t>;
constexpr std::int64_t kSector = 588;  // frames
constexpr std::int64_t kFade = AudioRenderer::kFadeFrames;

// The double's sectors from `lba` on, as the drive holds them.
Bytes doubleSectors(std::int64_t lba, std::int64_t count) {
    Bytes bytes(static_cast<std::size_t>(count) * kSectorBytes);
    for (std::int64_t i = 0; i < count; ++i) {
        cdrom_double::fillAudioSector(lba + i, &bytes[static_cast<std::size_t>(i) * kSectorBytes]);
    }
    return bytes;
}

// The drive's sound into a WAV file on a paced clock, as the drive's process plays it.
class DigitalPlay : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        std::string error;
        cdrom = orNull(makeHardwareCdrom({node(), PlayMode::Digital,
                                          GetParam() ? ReadMode::Paranoia : ReadMode::Plain,
                                          [this] { return ms(); }}),
                       error);
        ASSERT_NE(cdrom, nullptr) << error;
        ASSERT_NE(cdrom->playState(), nullptr);
        engine = std::make_unique<AudioEngine>(*output, *cdrom->playState(), &chip,
                                               [this] { return ms(); });
        cdrom->setSoundClock(engine.get());
    }
    void TearDown() override {
        if (cdrom) cdrom->setSoundClock(nullptr);
        control(kDefaultDisc);
    }

    std::int64_t ms() const { return nowNs / 1'000'000; }
    void play(double seconds) {
        const auto blocks = static_cast<int>(seconds * kSampleRate / AudioEngine::kBlockFrames);
        for (int i = 0; i < blocks; ++i) ASSERT_TRUE(engine->step());
        written += blocks * AudioEngine::kBlockFrames;
    }
    // The recorded bytes of stream frames [from, from + frames).
    Bytes recorded(std::int64_t from, std::int64_t frames) {
        return testing::recordedFrames(folder / "out.wav", from, frames);
    }

    testing::ImageFolder folder;
    std::int64_t nowNs = 1'000'000'000;
    std::unique_ptr<SoundOutput> output = makeWavFileOutput(
        folder / "out.wav",
        PaceClock{[this] { return nowNs; },
                  [this](std::int64_t deadline) { nowNs = std::max(nowNs, deadline); }});
    MixerChip chip{0x220};
    std::unique_ptr<Cdrom> cdrom;
    std::unique_ptr<AudioEngine> engine;
    std::int64_t written = AudioEngine::kLeadInFrames;
};

std::string readName(const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "Paranoia" : "Plain";
}

INSTANTIATE_TEST_SUITE_P(Read, DigitalPlay, ::testing::Bool(), readName);

void expectSame(const Bytes& got, const Bytes& expected) {
    ASSERT_EQ(got.size(), expected.size());
    const auto differ = std::ranges::mismatch(got, expected);
    EXPECT_EQ(differ.in1, got.end()) << "first difference at byte " << (differ.in1 - got.begin());
}

TEST_P(DigitalPlay, TheSoundIsTheDrivesSamplesAcrossATrackBoundary) {
    // From two seconds before track 2 (LBA 4500) into it.
    const std::int64_t lba = 4500 - 150;
    ASSERT_EQ(cdrom->drive()->play(frameOf(lba), 30 * 75), DeviceError::None);
    const std::int64_t began = written;
    play(3.5);
    output->close();
    // Past the play's 10 ms fade-in: 3 s of the double's sectors, as they are.
    const Bytes all = doubleSectors(lba, 4 * 75);
    const Bytes expected(all.begin() + 4 * kFade, all.begin() + 4 * (kFade + 3 * 75 * kSector));
    expectSame(recorded(began + kFade, 3 * 75 * kSector), expected);
    EXPECT_TRUE(logged("READCD"));
}

// The reader lets go of the device for an eject (the kernel ejects only a drive open once);
// when the eject is refused, another program holding the drive open, the disc still in is
// read again rather than played as silence.
TEST_P(DigitalPlay, ADiscLeftInByARefusedEjectStillPlaysItsSamples) {
    const int other = ::open(node().c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(other, 0);
    EXPECT_EQ(cdrom->drive()->eject(), DeviceError::GeneralFailure);
    ::close(other);
    nowNs += 2'000'000'000;  // past the spin-up of the disc read again
    ASSERT_EQ(cdrom->drive()->play(frameOf(150), 30 * 75), DeviceError::None);
    const std::int64_t began = written;
    play(1.5);
    output->close();
    const Bytes all = doubleSectors(150, 2 * 75);
    const Bytes expected(all.begin() + 4 * kFade, all.begin() + 4 * (kFade + 75 * kSector));
    expectSame(recorded(began + kFade, 75 * kSector), expected);
}

// Track 2 flagged in the drive's TOC: played into from track 1, it is de-emphasised from its
// first sample on, track 1 still as it is.
class FlaggedDigitalPlay : public DigitalPlay {
  protected:
    void SetUp() override {
        control("tray closed\ndisc 0,4500p,9000,13500\n");
        DigitalPlay::SetUp();
    }
};

INSTANTIATE_TEST_SUITE_P(Read, FlaggedDigitalPlay, ::testing::Values(false), readName);

TEST_P(FlaggedDigitalPlay, ATrackFlaggedInTheTocIsDeemphasised) {
    const std::int64_t lba = 4500 - 150;
    ASSERT_EQ(cdrom->drive()->play(frameOf(lba), 30 * 75), DeviceError::None);
    const std::int64_t began = written;
    play(3.5);
    output->close();
    const Bytes before = doubleSectors(lba, 150);
    expectSame(recorded(began + kFade, 150 * kSector - kFade),
               Bytes(before.begin() + 4 * kFade, before.end()));
    const Bytes flagged = doubleSectors(4500, 75);
    std::vector<std::int16_t> expected(flagged.size() / 2);
    for (std::size_t i = 0; i < expected.size(); ++i)
        expected[i] = static_cast<std::int16_t>(flagged[2 * i] | flagged[2 * i + 1] << 8);
    Deemphasis filter;
    filter.filter(expected);
    Bytes expectedBytes;
    for (const std::int16_t sample : expected) {
        expectedBytes.push_back(static_cast<std::uint8_t>(sample & 0xFF));
        expectedBytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(sample) >> 8));
    }
    ASSERT_NE(expectedBytes, flagged);
    expectSame(recorded(began + 150 * kSector, 75 * kSector), expectedBytes);
}

TEST_P(DigitalPlay, AnUnreadableStretchIsSilenceAndThePlayGoesOn) {
    control(std::string(kDefaultDisc) + "readerror 100-109\n");
    ASSERT_EQ(cdrom->drive()->play(frameOf(0), 30 * 75), DeviceError::None);
    const std::int64_t began = written;
    play(3.0);
    EXPECT_TRUE(cdrom->drive()->audioPlaying());
    output->close();
    const Bytes hole = recorded(began + 100 * kSector, 10 * kSector);
    ASSERT_EQ(hole.size(), static_cast<std::size_t>(40 * kSector));
    EXPECT_TRUE(std::ranges::all_of(hole, [](std::uint8_t b) { return b == 0; }));
    // The sectors either side as they are.
    expectSame(recorded(began + 90 * kSector, 10 * kSector), doubleSectors(90, 10));
    expectSame(recorded(began + 110 * kSector, 100 * kSector), doubleSectors(110, 100));
}

// A scratch of two seconds and more: the play goes on past it, with the sound it had before.
TEST_P(DigitalPlay, AScratchOfSecondsIsSilenceAndThePlayGoesOnPastIt) {
    control(std::string(kDefaultDisc) + "readerror 300-459\n");
    ASSERT_EQ(cdrom->drive()->play(frameOf(0), 30 * 75), DeviceError::None);
    const std::int64_t began = written;
    play(9.0);
    EXPECT_TRUE(cdrom->drive()->audioPlaying());
    output->close();
    const Bytes hole = recorded(began + 300 * kSector, 160 * kSector);
    ASSERT_EQ(hole.size(), static_cast<std::size_t>(4 * 160 * kSector));
    EXPECT_TRUE(std::ranges::all_of(hole, [](std::uint8_t b) { return b == 0; }));
    expectSame(recorded(began + 100 * kSector, 200 * kSector), doubleSectors(100, 200));
    expectSame(recorded(began + 460 * kSector, 200 * kSector), doubleSectors(460, 200));
}

// A reader that met a change reads nothing more; where the drive holds the same disc after
// it (the tray opened and closed between two looks), a new play, or a resume, reads it again.
TEST_P(DigitalPlay, ANewPlayOrAResumeReadsAgainWhereTheReaderStopped) {
    // The reader meets the change before the drive next looks at the device: the reader, as
    // it reads on, is the one that asks the drive whether its medium changed.
    const auto trayOpenedAndClosed = [this](const char* note) {
        control(std::string("tray open\ntray closed\ndisc 0,4500,9000,13500\n# ") + note + "\n");
        for (int i = 0; i < 1000 && !logged("CDROM_MEDIA_CHANGED 1"); ++i) {
            play(0.02);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        clearLog();
        play(0.5);
    };
    ASSERT_EQ(cdrom->drive()->play(frameOf(0), 30 * 75), DeviceError::None);
    play(1.0);
    trayOpenedAndClosed("before the play");
    const std::int64_t stopped = written;
    play(1.0);
    nowNs += 300'000'000;  // the drive looks at the device again
    EXPECT_TRUE(cdrom->drive()->audioPlaying()) << "the same disc is still in";
    ASSERT_EQ(cdrom->drive()->play(frameOf(1000), 30 * 75), DeviceError::None);
    const std::int64_t began = written;
    play(2.0);

    trayOpenedAndClosed("before the resume");
    nowNs += 300'000'000;
    ASSERT_EQ(cdrom->drive()->stopAudio(), DeviceError::None);
    play(0.5);
    ASSERT_EQ(cdrom->drive()->resumeAudio(), DeviceError::None);
    const std::int64_t resumed = written;
    play(2.0);
    output->close();

    const auto silent = [](const Bytes& bytes) {
        return std::ranges::all_of(bytes, [](std::uint8_t b) { return b == 0; });
    };
    ASSERT_TRUE(silent(recorded(stopped, kSampleRate / 2))) << "the reader had stopped";
    // From the new play's first frame on, crossfaded over the one it replaced (silent as it
    // was).
    expectSame(recorded(began + 10 * kSector, 100 * kSector), doubleSectors(1010, 100));
    EXPECT_FALSE(silent(recorded(resumed + kFade + 10 * kSector, 100 * kSector)));
}

// A disc that reads nowhere stops the reader; the drive keeps the disc (silent) rather than
// loading it again and again.
TEST_P(DigitalPlay, ADiscThatReadsNowhereStaysInAndPlaysSilence) {
    control(std::string(kDefaultDisc) + "readerror 0-13499\n");
    ASSERT_EQ(cdrom->drive()->play(frameOf(0), 60 * 75), DeviceError::None);
    for (int second = 0; second < 4; ++second) {
        play(1.0);
        nowNs += 300'000'000;  // the drive looks at the device again
        EXPECT_TRUE(cdrom->drive()->audioPlaying()) << "after " << second + 1 << " s";
    }
    EXPECT_TRUE(logged("READCD")) << "the reader was reading all along";
    output->close();
    const Bytes sound = recorded(AudioEngine::kLeadInFrames, 4 * kSampleRate);
    EXPECT_TRUE(std::ranges::all_of(sound, [](std::uint8_t b) { return b == 0; }));
}

}  // namespace
}  // namespace tondel::platform
