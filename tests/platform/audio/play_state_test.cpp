// The play state the virtual drive publishes for a second thread: what each change of the
// play publishes, that nothing else counts as a change, and that a reader on its own thread
// only ever sees whole snapshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/audio/play_state.h"
#include "platform/cdrom/virtual/builtin_discs.h"
#include "platform/cdrom/virtual/virtual_drive.h"

namespace tondel::platform {
namespace {

constexpr std::int64_t f(int minute, int second, int frame) {
    return msfFrames(minute, second, frame);
}

class SilentAudio final : public DiscAudio {
  public:
    bool read(std::int64_t, std::span<std::uint8_t> out) override {
        std::ranges::fill(out, std::uint8_t{0});
        return true;
    }
};

Disc shortDiscWithAudio(std::shared_ptr<DiscAudio> audio) {
    Disc disc = *builtInDisc("short");
    disc.audio = std::move(audio);
    return disc;
}

struct Expected {
    AudioMode mode;
    std::int64_t anchorFrame;
    std::int64_t anchorMs;
    std::int64_t endFrame;
};

void expectState(const PlayState& state, const Expected& expected, const char* step) {
    EXPECT_EQ(state.mode, expected.mode) << step;
    EXPECT_EQ(state.anchorFrame, expected.anchorFrame) << step;
    EXPECT_EQ(state.anchorMs, expected.anchorMs) << step;
    EXPECT_EQ(state.endFrame, expected.endFrame) << step;
}

TEST(CdPlayState, EveryChangeOfThePlayIsPublishedOnce) {
    std::int64_t nowMs = 0;
    const auto audio = std::make_shared<SilentAudio>();
    VirtualDrive drive([&] { return nowMs; }, shortDiscWithAudio(audio));
    const PlayStateBoard& board = drive.playState();
    PlayState state = board.read();
    expectState(state, {AudioMode::Idle, f(0, 2, 0), 0, f(0, 2, 0)}, "loaded");
    EXPECT_EQ(state.audio, audio);
    std::uint64_t generation = board.generation();

    // Each step: what the drive is asked at which time, and what it then publishes.
    struct Step {
        const char* name;
        std::int64_t atMs;
        DeviceError (*act)(VirtualDrive&);
        Expected published;
    };
    // clang-format off
    const Step steps[] = {
        {"play", 1000, [](VirtualDrive& d) { return d.play(f(0, 22, 0), 750); },
         {AudioMode::Playing, f(0, 22, 0), 1000, f(0, 32, 0)}},
        {"pause", 3000, [](VirtualDrive& d) { return d.stopAudio(); },
         {AudioMode::Paused, f(0, 24, 0), 0, f(0, 32, 0)}},
        {"resume", 9000, [](VirtualDrive& d) { return d.resumeAudio(); },
         {AudioMode::Playing, f(0, 24, 0), 9000, f(0, 32, 0)}},
        // The play runs to its end; the drive notices at the next query.
        {"ended", 30000, [](VirtualDrive& d) { QChannelInfo q; return d.qChannel(q); },
         {AudioMode::Idle, f(0, 32, 0), 0, f(0, 32, 0)}},
        {"replay", 31000, [](VirtualDrive& d) { return d.play(f(0, 2, 0), 7500); },
         {AudioMode::Playing, f(0, 2, 0), 31000, f(1, 2, 0)}},  // to the lead-out
        {"eject", 33000, [](VirtualDrive& d) { return d.eject(); },
         {AudioMode::Idle, f(0, 4, 0), 0, f(0, 4, 0)}},
    };
    // clang-format on
    for (const Step& step : steps) {
        nowMs = step.atMs;
        ASSERT_EQ(step.act(drive), DeviceError::None) << step.name;
        state = board.read();
        expectState(state, step.published, step.name);
        EXPECT_EQ(board.generation(), generation + 1) << step.name;
        EXPECT_EQ(state.generation, board.generation()) << step.name;
        generation = board.generation();
    }

    // Queries and requests that change nothing publish nothing.
    nowMs = 40000;
    DiskInfo info;
    drive.diskInfo(info);
    drive.positionFrames();
    drive.stopAudio();  // already idle
    EXPECT_EQ(board.generation(), generation);

    // The disc taken out: its audio is no longer offered, but a reader's copy keeps it.
    const PlayState before = board.read();
    ASSERT_TRUE(drive.remove());
    EXPECT_EQ(board.read().audio, nullptr);
    EXPECT_EQ(before.audio, audio);
}

TEST(CdPlayState, AReaderThreadSeesWholeSnapshotsInOrder) {
    std::atomic<std::int64_t> nowMs = 0;
    VirtualDrive drive([&] { return nowMs.load(); }, builtInDisc("demo"));
    const PlayStateBoard& board = drive.playState();
    std::atomic<bool> done = false;
    std::atomic<int> torn = 0;
    std::thread reader([&] {
        std::uint64_t last = 0;
        while (!done.load()) {
            const PlayState state = board.read();
            // Every play below starts at frame 75 × k and lasts k seconds.
            const bool whole = state.mode != AudioMode::Playing ||
                               state.endFrame - state.anchorFrame == state.anchorFrame;
            if (!whole || state.generation < last) ++torn;
            last = state.generation;
        }
    });
    for (std::int64_t k = 2; k < 1300; ++k) {
        nowMs = k;
        ASSERT_EQ(drive.play(75 * k, 75 * k), DeviceError::None);
    }
    done = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(board.read().anchorFrame, 75 * 1299);
}

TEST(CdPlayState, AWaitingReaderWakesAtTheNextChange) {
    std::int64_t nowMs = 0;
    VirtualDrive drive([&] { return nowMs; }, builtInDisc("short"));
    const PlayStateBoard& board = drive.playState();
    const std::uint64_t seen = board.generation();
    EXPECT_FALSE(board.waitForChange(seen, std::chrono::milliseconds(1)));

    // The reader is woken by the play, not by its time-out: a wake that never came would
    // only end the wait after a minute.
    std::atomic<bool> woken = false;
    const auto start = std::chrono::steady_clock::now();
    std::atomic<bool> started = false;
    std::thread reader([&] {
        started = true;
        woken = board.waitForChange(seen, std::chrono::seconds(60));
    });
    while (!started) std::this_thread::yield();
    // A moment for the reader to be asleep in the wait, so that the play has to wake it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(drive.play(f(0, 2, 0), 750), DeviceError::None);
    reader.join();
    EXPECT_TRUE(woken.load());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_EQ(board.read().mode, AudioMode::Playing);
}

}  // namespace
}  // namespace tondel::platform
