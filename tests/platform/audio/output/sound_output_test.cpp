// What every sound output promises the audio thread, checked in real time on each back end:
// writes block at the output's pace, the delay never passes the output's buffer (100 ms, or
// about 2 s for a sound server's deep one), written minus delay (the heard position) moves
// with the wall clock, and the stream closes and reopens.
// PulseAudio and ALSA (through its pulse device) run against a private server with a null
// sink that the test starts itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/output/sound_outputs.h"
#include "platform/audio/output/wav_file_output.h"
#include "support/pulse_server.h"
#include "support/result_check.h"

namespace tondel::platform {
namespace {

using tondel::testing::failureOf;
using tondel::testing::succeeded;

using Clock = std::chrono::steady_clock;

constexpr int kChunkFrames = 441;  // 10 ms, as the audio thread writes

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct BackEnd {
    const char* label;
    bool needsServer;      // and a device that plays out its buffer at close
    double bufferSeconds;  // the most the output holds
    std::function<std::unique_ptr<SoundOutput>()> make;
    std::string_view name;
};

void PrintTo(const BackEnd& backEnd, std::ostream* out) {
    *out << backEnd.label;
}

std::string wavPath() {
    return (std::filesystem::temp_directory_path() /
            ("tondel-contract-" + std::to_string(::getpid()) + ".wav"))
        .string();
}

class SoundOutputContract : public ::testing::TestWithParam<BackEnd> {
  protected:
    void SetUp() override {
        if (GetParam().needsServer) {
            server_ = std::make_unique<testing::PulseServer>();
            if (!server_->available()) GTEST_SKIP() << server_->why();
        }
        output_ = GetParam().make();
        if (!output_) GTEST_SKIP() << GetParam().label << " is not built in (its -dev package)";
    }
    void TearDown() override {
        output_.reset();
        std::filesystem::remove(wavPath());
    }

    // Writes `seconds` of a quiet tone in 10 ms chunks.
    bool play(double seconds) {
        std::vector<std::int16_t> chunk(kChunkFrames * 2);
        const int chunks = static_cast<int>(seconds * 100);
        for (int c = 0; c < chunks; ++c) {
            for (int i = 0; i < kChunkFrames; ++i) {
                const auto s = static_cast<std::int16_t>(
                    2000 *
                    std::sin(2 * M_PI * 440 * static_cast<double>(written_ + i) / kOutputRate));
                chunk[2 * i] = chunk[2 * i + 1] = s;
            }
            if (!output_->write(chunk)) return false;
            written_ += kChunkFrames;
            longestDelay_ = std::max(longestDelay_, output_->delayFrames());
        }
        return true;
    }
    double heardSeconds() {
        return static_cast<double>(written_ - output_->delayFrames()) / kOutputRate;
    }

    std::unique_ptr<testing::PulseServer> server_;
    std::unique_ptr<SoundOutput> output_;
    std::int64_t written_ = 0;
    std::int64_t longestDelay_ = 0;
};

TEST_P(SoundOutputContract, PlaysInRealTimeWithinItsBufferAndReopens) {
    ASSERT_TRUE(succeeded(output_->open()));
    EXPECT_EQ(output_->name(), GetParam().name);

    // A fresh stream on a sleeping sink may start late, so the pace is measured once it runs
    // with its buffer full.
    ASSERT_TRUE(play(0.5 + GetParam().bufferSeconds));
    const auto start = Clock::now();
    const double heardAtStart = heardSeconds();
    ASSERT_TRUE(play(3.0));
    const double elapsed = secondsSince(start);
    const double heard = heardSeconds() - heardAtStart;
    const double delay = static_cast<double>(output_->delayFrames()) / kOutputRate;

    EXPECT_GE(elapsed, 2.85) << "3 s of sound were taken faster than real time";
    EXPECT_LT(elapsed, 3.5);
    EXPECT_NEAR(heard, elapsed, 0.03) << "written minus delay does not follow the clock";
    EXPECT_GE(delay, 0.005) << "a stream that plays has nothing waiting in its buffer";
    const double longest = static_cast<double>(longestDelay_) / kOutputRate;
    EXPECT_LE(longest, GetParam().bufferSeconds) << "the buffer is longer than the output's";

    // With nothing more written, what waits is played out at the clock's pace.
    const auto pauseStart = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double drained = delay - static_cast<double>(output_->delayFrames()) / kOutputRate;
    EXPECT_NEAR(drained, std::min(secondsSince(pauseStart), delay), 0.007);

    // A device plays out what it holds before it closes, so a stream's last fade is heard.
    ASSERT_TRUE(play(0.1));
    const double held = static_cast<double>(output_->delayFrames()) / kOutputRate;
    const auto closing = Clock::now();
    output_->close();
    if (GetParam().needsServer) {
        EXPECT_GE(secondsSince(closing), held - 0.02) << "the buffer was dropped at close";
    }
    EXPECT_FALSE(play(0.01)) << "a closed stream took samples";
    ASSERT_TRUE(succeeded(output_->open()));
    written_ = 0;
    EXPECT_TRUE(play(0.3));
    output_->close();
}

// A sound server that stops answering (SIGSTOP, as a hung one would) is given up on rather
// than waited for: a stream that plays fails its writes within a few seconds, and an open,
// which a player waits for before it takes the screen, fails within about 2 s with one line.
TEST(PulseOutput, AServerThatDoesNotAnswerIsGivenUpOnInBoundedTime) {
    testing::PulseServer server;
    if (!server.available()) GTEST_SKIP() << server.why();
    std::unique_ptr<SoundOutput> output = makePulseOutput();
    if (!output) GTEST_SKIP() << "pulse is not built in (its -dev package)";
    ASSERT_TRUE(succeeded(output->open()));
    const std::vector<std::int16_t> chunk(kChunkFrames * 2);
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(output->write(chunk));

    server.hang();
    auto start = Clock::now();
    bool writes = true;
    while (writes && secondsSince(start) < 15) writes = output->write(chunk);
    EXPECT_FALSE(writes) << "writes to a stopped server went on for 15 s";
    EXPECT_LT(secondsSince(start), 7.0);

    start = Clock::now();
    const std::string error = failureOf(openSoundOutput(*parseAudioSetting("pulse")));
    const double waited = secondsSince(start);
    EXPECT_EQ(error, "audio output pulse: the sound server does not answer (waited 2 s)");
    EXPECT_GE(waited, 1.9);
    EXPECT_LT(waited, 3.0);

    server.resume();
    ASSERT_TRUE(succeeded(output->open())) << "a server answering again is not reached";
    EXPECT_TRUE(output->write(chunk));
    output->close();
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    BackEnds, SoundOutputContract,
    ::testing::Values(
        BackEnd{"file", false, 0.105, [] { return makeWavFileOutput(wavPath()); }, "file"},
        BackEnd{"none", false, 0.105, [] { return makeNoOutput(); }, "none"},
        BackEnd{"pulse", true, 2.02, [] { return makePulseOutput(); }, "pulse"},
        BackEnd{"alsa", true, 0.105, [] { return makeAlsaOutput("pulse"); }, "alsa"}),
    [](const auto& param) { return std::string(param.param.label); });
// clang-format on

}  // namespace
}  // namespace tondel::platform
