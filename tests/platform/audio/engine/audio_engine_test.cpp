// The audio engine with the virtual drive and a recording output: the play's position is
// what the output has played (frames written minus its delay), the stream's life (a lead-in,
// silence while paused, closed after 10 s of silence), and the drive's own clock whenever
// there is no sound.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/audio/engine/audio_engine.h"
#include "platform/cdrom/virtual/builtin_discs.h"
#include "platform/cdrom/virtual/virtual_drive.h"
#include "support/sound_recording_output.h"
#include "support/sound_signal.h"

namespace tondel::platform {
namespace {

using testing::RecordingOutput;

constexpr auto kSector = static_cast<std::int64_t>(kFramesPerSector);
constexpr std::int64_t kBlock = AudioEngine::kBlockFrames;
constexpr std::int64_t kLeadIn = AudioEngine::kLeadInFrames;

class SoundEngine : public ::testing::Test {
  protected:
    SoundEngine() { drive.setSoundClock(&engine); }
    ~SoundEngine() override { drive.setSoundClock(nullptr); }

    void steps(int count) {
        for (int i = 0; i < count; ++i) ASSERT_TRUE(engine.step()) << i;
    }
    std::int64_t discFrame() {
        QChannelInfo info;
        EXPECT_EQ(drive.qChannel(info), DeviceError::None);
        return msfFrames(info.discTime.minute, info.discTime.second, info.discTime.frame);
    }

    std::int64_t nowMs = 0;
    RecordingOutput output;
    MixerChip chip{0x220};
    VirtualDrive drive{[this] { return nowMs; }, builtInDisc("demo")};
    AudioEngine engine{output, drive.playState(), &chip, [this] { return nowMs; }};
};

TEST_F(SoundEngine, TheQChannelIsWhatTheOutputHasPlayedByItsOwnDelay) {
    output.delay = 3000;
    const std::int64_t start = msfFrames(1, 0, 0);
    ASSERT_EQ(drive.play(start, 60 * 75), DeviceError::None);
    nowMs += 1000;  // a stream can start late: the play waits for its sound
    EXPECT_EQ(discFrame(), start);
    EXPECT_TRUE(drive.playing());

    steps(5);  // the lead-in and 5 blocks: 2,940 frames of the play, all still in the output
    EXPECT_EQ(output.frames(), kLeadIn + 5 * kBlock);
    EXPECT_EQ(discFrame(), start);
    steps(95);
    // Heard now: the 100 blocks written, less the 3,000 frames the output still holds.
    EXPECT_EQ(discFrame(), start + (100 * kBlock - 3000) / kSector);
    output.delay = 600;
    steps(1);
    EXPECT_EQ(discFrame(), start + (101 * kBlock - 600) / kSector);
    // Between writes the output's clock goes on, but never past what was written.
    nowMs += 10;
    EXPECT_EQ(discFrame(), start + (101 * kBlock - 600 + 441) / kSector);
    nowMs += 1000;
    EXPECT_EQ(discFrame(), start + 101 * kBlock / kSector);
}

TEST_F(SoundEngine, APauseStandsWhereItsSoundFadedOutAndTheResumeGoesOnFromThere) {
    output.delay = 2000;
    const std::int64_t start = msfFrames(2, 0, 0);
    ASSERT_EQ(drive.play(start, 60 * 75), DeviceError::None);
    steps(50);
    const std::int64_t written = 50 * kBlock;  // of the play
    ASSERT_EQ(drive.stopAudio(), DeviceError::None);
    EXPECT_EQ(drive.positionFrames(), start + (written - 2000) / kSector);
    steps(10);  // the fade-out, then silence
    const std::int64_t faded = start * kSector + written + AudioRenderer::kFadeFrames;
    AudioStatusInfo status;
    ASSERT_EQ(drive.audioStatus(status), DeviceError::None);
    EXPECT_EQ(status.start, redBookAddress(faded / kSector));  // the resume point
    EXPECT_TRUE(drive.paused());
    EXPECT_EQ(discFrame(), faded / kSector);
    const std::int64_t silentFrom = kLeadIn + written + AudioRenderer::kFadeFrames;
    for (std::int64_t i = silentFrom; i < output.frames(); ++i) ASSERT_EQ(output.left(i), 0) << i;

    ASSERT_EQ(drive.resumeAudio(), DeviceError::None);
    const std::int64_t resumedAt = output.frames();
    steps(20);
    // The resumed sound is the source from the very sample the pause faded out at.
    std::vector<std::uint8_t> bytes(2 * kSectorBytes);
    drive.disc()->audio->read(faded / kSector + 1, bytes);
    const std::int64_t into = kSector - faded % kSector + AudioRenderer::kFadeFrames;  // faded in
    const std::int64_t at = resumedAt + into;
    const auto expected = static_cast<std::int16_t>(bytes[4 * AudioRenderer::kFadeFrames] |
                                                    bytes[4 * AudioRenderer::kFadeFrames + 1] << 8);
    EXPECT_EQ(output.left(at), expected);
    EXPECT_EQ(discFrame(), (faded + 20 * kBlock - 2000) / kSector);
}

TEST_F(SoundEngine, TheStreamOpensForAPlayKeepsGoingThroughAPauseAndClosesAfterTenSilentSeconds) {
    EXPECT_FALSE(engine.step());  // nothing to play: no stream
    EXPECT_EQ(output.opens, 0);
    ASSERT_EQ(drive.play(msfFrames(0, 2, 0), 750), DeviceError::None);
    steps(1);
    EXPECT_EQ(output.opens, 1);
    for (std::int64_t i = 0; i < kLeadIn; ++i) ASSERT_EQ(output.left(i), 0);  // the lead-in
    ASSERT_EQ(output.frames(), kLeadIn + kBlock);
    EXPECT_GT(testing::largestStep(testing::side(output.samples, 0, kLeadIn, output.frames())),
              200);
    steps(9);
    ASSERT_EQ(drive.stopAudio(), DeviceError::None);  // a pause: silence, the stream stays
    const int silentBlocks = static_cast<int>(AudioEngine::kIdleCloseFrames / kBlock);
    steps(silentBlocks - 1);
    EXPECT_TRUE(engine.streamOpen());
    EXPECT_EQ(output.closes, 0);
    steps(1);
    EXPECT_FALSE(engine.streamOpen());
    EXPECT_EQ(output.closes, 1);
    EXPECT_FALSE(engine.step());
    EXPECT_TRUE(drive.paused());  // the pause stays where its sound ended

    ASSERT_EQ(drive.resumeAudio(), DeviceError::None);
    steps(1);
    EXPECT_EQ(output.opens, 2);
    // Played to its end: silence, then closed again; a finished play does not reopen it.
    while (engine.streamOpen()) ASSERT_TRUE(engine.step());
    EXPECT_FALSE(drive.playing());
    EXPECT_EQ(drive.positionFrames(), msfFrames(0, 12, 0));
    EXPECT_FALSE(engine.step());
    EXPECT_EQ(output.opens, 2);
}

TEST_F(SoundEngine, APlayIsOverOnlyOnceItsLastSampleIsHeard) {
    output.delay = 4410;  // 100 ms
    ASSERT_EQ(drive.play(msfFrames(0, 2, 0), 75), DeviceError::None);
    steps(75);  // every sample of the play written, 4,410 frames not yet heard
    EXPECT_TRUE(drive.playing());
    EXPECT_EQ(discFrame(), msfFrames(0, 2, 0) + (75 * kBlock - 4410) / kSector);
    steps(8);
    EXPECT_FALSE(drive.playing());
    EXPECT_EQ(drive.positionFrames(), msfFrames(0, 3, 0));
}

TEST_F(SoundEngine, WithoutSoundTheDriveKeepsTimeByItsOwnClock) {
    output.refuseOpen = true;
    ASSERT_EQ(drive.play(msfFrames(0, 2, 0), 60 * 75), DeviceError::None);
    EXPECT_FALSE(engine.step());
    EXPECT_FALSE(engine.step());  // and does not try again for the same play
    EXPECT_EQ(output.opens, 1);
    nowMs += 4000;
    EXPECT_EQ(discFrame(), msfFrames(0, 6, 0));

    // A stream that fails in the middle of a play: the clock goes on from what was heard.
    output.refuseOpen = false;
    ASSERT_EQ(drive.play(msfFrames(1, 0, 0), 60 * 75), DeviceError::None);
    steps(76);  // the lead-in and 76 blocks: 76 frames of the play
    EXPECT_EQ(discFrame(), msfFrames(1, 0, 76));
    output.failWrites = true;
    EXPECT_TRUE(engine.step());
    EXPECT_FALSE(engine.step());
    nowMs += 2000;
    EXPECT_EQ(discFrame(), msfFrames(1, 0, 76) + 150);
}

// A sound server's deep buffer as the engine sees it: it holds what was written beyond the
// frame the test says is heard, gives back on request what is not yet heard, corks, and can
// be made to fail as a server that went would.
class DeepOutput final : public platform::SoundOutput {
  public:
    platform::Done open() override {
        ++opens;
        if (gone) return platform::Failure{"no server"};
        samples.clear();
        heard = 0;
        return {};
    }
    bool write(std::span<const std::int16_t> data) override {
        if (gone) return false;
        samples.insert(samples.end(), data.begin(), data.end());
        return true;
    }
    std::int64_t delayFrames() override { return frames() - heard; }
    void close() override {}
    std::string_view name() const override { return "deep"; }
    bool deep() const override { return true; }
    bool withdraw(std::int64_t count) override {
        if (gone || count > delayFrames()) return false;
        samples.resize(samples.size() - static_cast<std::size_t>(2 * count));
        return true;
    }
    void cork(bool on) override { corked = on; }

    std::int64_t frames() const { return static_cast<std::int64_t>(samples.size() / 2); }
    std::vector<std::int16_t> samples;
    std::int64_t heard = 0;  // frames of the stream heard so far
    bool corked = false;
    bool gone = false;
    int opens = 0;  // tried
};

class DeepSoundEngine : public ::testing::Test {
  protected:
    DeepSoundEngine() { drive.setSoundClock(&engine); }
    ~DeepSoundEngine() override { drive.setSoundClock(nullptr); }

    // Writes blocks until the output holds `unheard` frames beyond the heard one, which is
    // moved on with the clock as the blocks are written.
    void fill(std::int64_t unheard) {
        while (output.delayFrames() < unheard) {
            ASSERT_TRUE(engine.step());
        }
    }
    void hear(std::int64_t frames) {
        output.heard += frames;
        nowMs += frames * 1000 / kSampleRate;
    }
    std::vector<double> left(std::int64_t from, std::int64_t to) const {
        return testing::side(output.samples, 0, from, to);
    }

    std::int64_t nowMs = 0;
    DeepOutput output;
    MixerChip chip{0x220};
    VirtualDrive drive{[this] { return nowMs; }, builtInDisc("demo")};
    AudioEngine engine{output, drive.playState(), &chip, [this] { return nowMs; }};
};

constexpr std::int64_t kMargin = AudioEngine::kTakeBackMarginFrames;
constexpr std::int64_t kFade = AudioRenderer::kFadeFrames;
// Deep, and no whole number of either tone's periods: a source taken up again from the wrong
// place steps.
constexpr std::int64_t kUnheard = 30'000;

TEST_F(DeepSoundEngine, APauseFadesOutAtTheHeardPositionAtOnceThenCorksAndTheResumeGoesOnThere) {
    ASSERT_EQ(drive.play(msfFrames(0, 2, 0), 60 * 75), DeviceError::None);
    fill(kUnheard + 20 * kBlock);
    hear(output.frames() - kUnheard);
    const std::int64_t heardAt = output.heard;
    const std::vector<std::int16_t> before(output.samples.begin(),
                                           output.samples.begin() + 2 * (heardAt + kMargin));
    ASSERT_EQ(drive.stopAudio(), DeviceError::None);
    EXPECT_FALSE(engine.step());  // then a nap until the fade is heard

    // What was not heard is gone but the margin; the fade follows on from it, unbroken.
    ASSERT_EQ(output.frames(), heardAt + kMargin + kBlock);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), output.samples.begin()));
    const auto around = left(heardAt, heardAt + kMargin + kFade);
    EXPECT_LE(testing::largestStep(around), testing::largestStep(left(0, heardAt)) + 20);
    EXPECT_GT(std::abs(output.samples[2 * (heardAt + kMargin)]) +
                  std::abs(output.samples[2 * (heardAt + kMargin + 1)]),
              0);
    const std::int64_t quietAt = heardAt + kMargin + kFade;
    for (std::int64_t i = quietAt; i < output.frames(); ++i) ASSERT_EQ(output.samples[2 * i], 0);

    // Not corked before the fade is heard; then corked, the silence after dropped, and asleep.
    EXPECT_FALSE(engine.step());
    EXPECT_FALSE(output.corked);
    EXPECT_EQ(output.frames(), heardAt + kMargin + 2 * kBlock);
    hear(heardAt + kMargin + kBlock - output.heard);  // the block that held the fade
    EXPECT_TRUE(engine.step());
    EXPECT_TRUE(output.corked);
    EXPECT_EQ(output.frames(), output.heard);
    EXPECT_FALSE(engine.step());
    const std::int64_t faded = msfFrames(0, 2, 0) * kSector + (quietAt - kLeadIn);
    EXPECT_EQ(drive.positionFrames(), faded / kSector);

    ASSERT_EQ(drive.resumeAudio(), DeviceError::None);
    const std::int64_t resumedAt = output.frames();
    ASSERT_TRUE(engine.step());
    EXPECT_FALSE(output.corked);
    ASSERT_EQ(output.frames(), resumedAt + kBlock);
    // Faded in from the very sample the pause faded out at, and then the source as it is.
    std::vector<std::uint8_t> bytes(2 * kSectorBytes);
    const std::int64_t first = faded + kFade;
    drive.disc()->audio->read(first / kSector, bytes);
    for (std::int64_t i = 0; i < 20; ++i) {
        const auto at = static_cast<std::size_t>(4 * (first % kSector + i));
        const auto expected = static_cast<std::int16_t>(bytes[at] | bytes[at + 1] << 8);
        ASSERT_EQ(output.samples[2 * (resumedAt + kFade + i)], expected) << i;
    }
    hear(kFade + 100);
    EXPECT_EQ(drive.positionFrames(), (faded + kFade + 100) / kSector);
}

// The player steps as a stop and then a play: the stop's fade-out, written but not heard, is
// taken back, and the new place crossfades in where the fade began.
TEST_F(DeepSoundEngine, AStopFollowedByAPlayIsHeardAsOneCrossfadedStep) {
    ASSERT_EQ(drive.play(msfFrames(0, 2, 0), 60 * 75), DeviceError::None);
    fill(kUnheard + 20 * kBlock);
    hear(output.frames() - kUnheard);
    const std::int64_t heardAt = output.heard;
    ASSERT_EQ(drive.stopAudio(), DeviceError::None);
    EXPECT_FALSE(engine.step());  // the fade-out written, then a nap
    const std::int64_t target = msfFrames(1, 0, 0);
    ASSERT_EQ(drive.play(target, 60 * 75), DeviceError::None);
    ASSERT_TRUE(engine.step());
    ASSERT_EQ(output.frames(), heardAt + kMargin + kBlock);
    hear(kMargin + 1);
    EXPECT_EQ(drive.positionFrames(), target);
    // No step beyond the tones' own and the fades' share.
    EXPECT_LE(testing::largestStep(left(heardAt, output.frames())),
              testing::largestStep(left(0, heardAt)) + 150);
    EXPECT_GT(testing::rmsDb(left(heardAt + kMargin + kFade, output.frames())), -20.0);
}

TEST_F(DeepSoundEngine, AStepAndALevelChangeAreHeardAtTheHeardPositionNotAfterTheBuffer) {
    ASSERT_EQ(drive.play(msfFrames(0, 2, 0), 60 * 75), DeviceError::None);
    fill(kUnheard + 20 * kBlock);
    hear(output.frames() - kUnheard);
    std::int64_t heardAt = output.heard;

    // The mixer's CD level, left side, eight steps down: ramped from the heard position.
    chip.setReg(0x28, 0x7F);
    ASSERT_TRUE(engine.step());
    ASSERT_EQ(output.frames(), heardAt + kMargin + kBlock);
    const double quieter = testing::rmsDb(left(output.frames() - 100, output.frames())) -
                           testing::rmsDb(left(heardAt - 2000, heardAt));
    EXPECT_LT(quieter, -20.0);
    fill(kUnheard + 5 * kBlock);
    hear(output.frames() - kUnheard - output.heard);
    heardAt = output.heard;

    // Track 2 from its start: the new sound crossfades in there, over the old one's fade-out,
    // and the position counts from the frame it begins at.
    ASSERT_EQ(drive.play(msfFrames(1, 0, 0), 60 * 75), DeviceError::None);
    ASSERT_TRUE(engine.step());
    ASSERT_EQ(output.frames(), heardAt + kMargin + kBlock);
    hear(kMargin + 1);
    EXPECT_EQ(drive.positionFrames(), msfFrames(1, 0, 0));
    ASSERT_TRUE(engine.step());
    hear(kSector + kSector / 2);
    EXPECT_EQ(drive.positionFrames(), msfFrames(1, 0, 0) + 1);

    // The level back up, and a step while its ramp is not yet heard: the ramp is kept as
    // rendered, and only what follows it is taken back.
    fill(kUnheard + 5 * kBlock);
    hear(output.frames() - kUnheard - output.heard);
    const std::int64_t rampFrom = output.heard + kMargin;
    chip.setReg(0x28, 0xFF);
    ASSERT_TRUE(engine.step());
    fill(kUnheard);
    hear(100);
    ASSERT_EQ(drive.play(msfFrames(2, 0, 0), 60 * 75), DeviceError::None);
    ASSERT_TRUE(engine.step());
    EXPECT_EQ(output.frames(), rampFrom + kFade + kBlock);
}

TEST_F(DeepSoundEngine, ALostServerIsLookedForOnceASecondAndThePlayGoesOnFromWhereItGotTo) {
    ASSERT_EQ(drive.play(msfFrames(0, 2, 0), 60 * 75), DeviceError::None);
    fill(kUnheard + 20 * kBlock);
    hear(output.frames() - kUnheard);
    const std::int64_t lostAt = drive.positionFrames();
    output.gone = true;
    EXPECT_TRUE(engine.step());
    EXPECT_TRUE(engine.lost());
    EXPECT_TRUE(engine.fault().empty());  // not a failure that ends the sound for good

    // Meanwhile the drive keeps time by its own clock, and no open is tried within a second.
    nowMs += 900;
    EXPECT_EQ(drive.positionFrames(), lostAt + 900 * 75 / 1000);
    EXPECT_FALSE(engine.step());
    EXPECT_EQ(output.opens, 1);
    nowMs += 100;
    EXPECT_FALSE(engine.step());  // tried, and still gone: the next try a second on
    EXPECT_FALSE(engine.step());
    EXPECT_EQ(output.opens, 2);
    output.gone = false;
    nowMs += 500;
    EXPECT_FALSE(engine.step());
    EXPECT_EQ(output.opens, 2);
    nowMs += 500;
    ASSERT_TRUE(engine.step());
    EXPECT_EQ(output.opens, 3);
    EXPECT_FALSE(engine.lost());

    // The new stream: its lead-in, then the play from the frame it had reached.
    const std::int64_t reached = lostAt + 2000 * 75 / 1000;
    EXPECT_EQ(drive.positionFrames(), reached);
    ASSERT_TRUE(engine.step());
    hear(kLeadIn + kSector + kSector / 2);
    EXPECT_EQ(drive.positionFrames(), reached + 1);
}

// An output paced by sleeping a little for each write, far faster than real time. Like a
// sound server's stream, it drops what it still holds when closed.
class PacedOutput final : public platform::SoundOutput {
  public:
    platform::Done open() override { return recording.open(); }
    bool write(std::span<const std::int16_t> samples) override {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        return recording.write(samples);
    }
    std::int64_t delayFrames() override { return kHeld; }
    void close() override {
        const auto kept =
            recording.samples.size() - std::min<std::size_t>(2 * kHeld, recording.samples.size());
        recording.samples.resize(kept);
        recording.close();
    }
    static constexpr std::size_t kHeld = 2000;
    std::string_view name() const override { return "paced"; }
    RecordingOutput recording;
};

std::int64_t steadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

TEST(SoundEngineThread, PlaysThroughAThreadOfItsOwnAtTheChipsLevelsAndFadesOutWhenStopped) {
    PacedOutput output;
    MixerChip chip(0x220);
    chip.setReg(0x28, 0xF0);  // CD right at 0: the right side is silent
    VirtualDrive drive(steadyMs, builtInDisc("short"));
    AudioEngine engine(output, drive.playState(), &chip, steadyMs);
    drive.setSoundClock(&engine);
    engine.start();
    ASSERT_EQ(drive.play(msfFrames(0, 2, 0), 20 * 75), DeviceError::None);
    const std::int64_t until = steadyMs() + 10'000;
    while (drive.positionFrames() < msfFrames(0, 3, 0) && steadyMs() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(drive.playing());
    engine.stop();  // fades out what is heard, closes the stream
    drive.setSoundClock(nullptr);

    const RecordingOutput& heard = output.recording;
    ASSERT_GT(heard.frames(), kLeadIn + 75 * kSector);
    EXPECT_EQ(heard.closes, 1);
    const std::int64_t last = heard.frames() - 1;
    EXPECT_LE(std::abs(heard.left(last)), 2);  // faded out and heard, not cut off
    const auto left = testing::side(heard.samples, 0, kLeadIn + 1000, kLeadIn + 45100);
    EXPECT_NEAR(testing::frequency(left), 220.0, 1.0);
    for (std::int64_t i = 0; i < heard.frames(); ++i) ASSERT_EQ(heard.right(i), 0) << i;
}

}  // namespace
}  // namespace tondel::platform
