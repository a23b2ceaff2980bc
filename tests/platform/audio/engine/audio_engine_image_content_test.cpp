// A disc image's sound as the WAV back end records it, compared byte for byte with the
// image's files: a whole track and the boundary into the next (BINARY, MOTOROLA and WAVE
// files, and an NRG read through libcdio), and what follows a 15-second forward step. The mixer
// chip stays at full level, so the drive's sound is the disc's samples unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/audio/engine/audio_engine.h"
#include "platform/audio/output/wav_file_output.h"
#include "platform/cdrom/open_disc.h"
#include "platform/cdrom/virtual/virtual_drive.h"
#include "platform/machine/machine.h"
#include "support/image_files.h"
#include "support/nrg_files.h"

namespace tondel::platform {
namespace {

using testing::ImageFolder;
using testing::knownPcm;
using testing::waveFile;

constexpr std::int64_t kSector = 588;  // frames
constexpr std::int64_t kFade = AudioRenderer::kFadeFrames;
using Bytes = std::vector<std::uint8_t>;

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A disc image held in a drive whose sound the WAV back end records, on a paced clock.
class ImagePlay : public ::testing::Test {
  protected:
    ~ImagePlay() override {
        if (drive) drive->setSoundClock(nullptr);
        machine.detachPorts(&chip);
    }

    void load(const std::string& path) {
        OpenedDisc opened = openDisc(path);
        if (!opened.ok()) throw std::runtime_error(opened.error());
        drive = std::make_unique<VirtualDrive>([this] { return ms(); }, *std::move(opened));
        engine = std::make_unique<AudioEngine>(*output, drive->playState(), &chip,
                                               [this] { return ms(); });
        chip.attach(machine);
        drive->setSoundClock(engine.get());
    }
    std::int64_t ms() const { return nowNs / 1'000'000; }
    void play(double seconds) {
        const auto blocks = static_cast<int>(seconds * kSampleRate / AudioEngine::kBlockFrames);
        for (int i = 0; i < blocks; ++i) ASSERT_TRUE(engine->step());
        written += blocks * AudioEngine::kBlockFrames;
    }
    std::int64_t qFrame() {
        QChannelInfo info;
        EXPECT_EQ(drive->qChannel(info), DeviceError::None);
        return msfFrames(info.discTime.minute, info.discTime.second, info.discTime.frame);
    }
    // The recorded bytes of stream frames [from, from + frames).
    Bytes recorded(std::int64_t from, std::int64_t frames) {
        return testing::recordedFrames(folder / "out.wav", from, frames);
    }
    std::int64_t start(int track) { return discTrack(*drive->disc(), track)->start; }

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
    std::int64_t written = AudioEngine::kLeadInFrames;
};

void expectSame(const Bytes& got, const Bytes& expected) {
    ASSERT_EQ(got.size(), expected.size());
    const auto differ = std::ranges::mismatch(got, expected);
    EXPECT_EQ(differ.in1, got.end()) << "first difference at byte " << (differ.in1 - got.begin());
}

// Track 1 (BINARY, 1 s); track 2 (MOTOROLA, after a 1-second PREGAP, 2 s); track 3 (WAVE,
// 2 s); track 4 (BINARY, 30 s).
class SoundImageContent : public ImagePlay {
  protected:
    SoundImageContent() {
        folder.write("one.bin", knownPcm(1, 75));
        folder.write("two.raw", knownPcm(2, 150, true));
        folder.write("three.wav", waveFile(knownPcm(3, 150)));
        folder.write("four.bin", knownPcm(4, 30 * 75));
        folder.write("disc.cue",
                     "FILE one.bin BINARY\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n"
                     "FILE two.raw MOTOROLA\n TRACK 02 AUDIO\n  PREGAP 00:01:00\n"
                     "  INDEX 01 00:00:00\n"
                     "FILE three.wav WAVE\n TRACK 03 AUDIO\n  INDEX 01 00:00:00\n"
                     "FILE four.bin BINARY\n TRACK 04 AUDIO\n  INDEX 01 00:00:00\n");
        load(folder / "disc.cue");
    }
};

TEST_F(SoundImageContent, AWholeTrackAndTheBoundaryIntoTheNextComeOutAsStored) {
    // From the silent PREGAP before track 2, so the play's fade-in falls on silence.
    ASSERT_EQ(drive->play(start(2) - 75, 30 * 75), DeviceError::None);
    const std::int64_t began = written;
    play(5.5);
    output->close();
    const Bytes pregap = recorded(began, 75 * kSector);
    ASSERT_EQ(pregap.size(), static_cast<std::size_t>(4 * 75 * kSector));
    EXPECT_TRUE(std::ranges::all_of(pregap, [](std::uint8_t b) { return b == 0; }));
    // Track 2 from MOTOROLA samples, in little-endian order, then track 3 from the WAVE.
    const Bytes expected = join({knownPcm(2, 150), knownPcm(3, 150)});
    expectSame(recorded(began + 75 * kSector, 300 * kSector), expected);
}

TEST_F(SoundImageContent, AfterAFifteenSecondStepTheSoundIsTheImagesFromTheNewFrame) {
    ASSERT_EQ(drive->play(start(4), 30 * 75), DeviceError::None);
    play(2.0);
    const std::int64_t target = qFrame() + 15 * 75;  // the player's forward step
    ASSERT_EQ(drive->play(target, start(4) + 30 * 75 - target), DeviceError::None);
    const std::int64_t stepped = written;  // the new place crossfades in at once
    play(3.0);
    output->close();
    // Past the step's 10 ms fade-in, the image's samples from the target frame on.
    const Bytes all = knownPcm(4, 30 * 75);
    const auto from = static_cast<std::ptrdiff_t>(4 * ((target - start(4)) * kSector + kFade));
    const std::int64_t frames = written - stepped - kFade;
    const Bytes expected(all.begin() + from, all.begin() + from + 4 * frames);
    expectSame(recorded(stepped + kFade, frames), expected);
}

// A disc-at-once NRG read through libcdio: track 1 (1 s), then track 2 (2 s) after 1 s of
// index 0 stored in the image, then track 3 (2 s) after 1 s more.
class SoundNrgContent : public ImagePlay {
  protected:
    SoundNrgContent() {
        using testing::NrgTrack;
        const std::vector<NrgTrack> tracks = {{false, knownPcm(1, 75), {}},
                                              {false, knownPcm(2, 150), knownPcm(5, 75)},
                                              {false, knownPcm(3, 150), knownPcm(6, 75)}};
        folder.write("disc.nrg",
                     testing::NrgWriter(testing::NrgFooter::Ner5, testing::NrgLayout::DiscAtOnce)
                         .image(tracks));
        load(folder / "disc.nrg");
    }
};

TEST_F(SoundNrgContent, AWholeTrackAndTheBoundariesAroundItComeOutAsStored) {
    ASSERT_EQ(drive->play(start(1), 7 * 75), DeviceError::None);
    const std::int64_t began = written;
    play(7.5);
    output->close();
    // Between the play's 10 ms fade-in and its fade-out at the lead-out: track 1, track 2's
    // index 0 and the whole of track 2, track 3's index 0 and track 3.
    const Bytes all = join(
        {knownPcm(1, 75), knownPcm(5, 75), knownPcm(2, 150), knownPcm(6, 75), knownPcm(3, 150)});
    const Bytes expected(all.begin() + 4 * kFade, all.end() - 4 * kFade);
    expectSame(recorded(began + kFade, 525 * kSector - 2 * kFade), expected);
}

}  // namespace
}  // namespace tondel::platform
