// The read-ahead against a source of its own: what read() finds ready, where the reading
// goes after a jump, what it answers when the source is slow, fails or loses its disc, and
// that it ends while the source is stuck in a read.
#include "platform/cdrom/hardware/read_ahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "platform/audio/disc_audio.h"

namespace tondel::platform {
namespace {

using namespace std::chrono_literals;

std::uint8_t patternByte(std::int64_t sector, std::size_t offset) {
    return static_cast<std::uint8_t>((sector * 131 + static_cast<std::int64_t>(offset)) & 0xFF);
}

std::vector<std::uint8_t> patternOf(std::int64_t sector, std::int64_t count) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count) * kSectorBytes);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] =
            patternByte(sector + static_cast<std::int64_t>(i / kSectorBytes), i % kSectorBytes);
    }
    return bytes;
}

// A drive in memory: each sector holds a pattern naming it. It can be held (reads wait
// until it is let go or cancelled), have unreadable sectors, and lose its disc at a sector.
class FakeSource final : public ReadAheadSource {
  public:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool held = false;
        bool cancelled = false;
        std::set<std::int64_t> unreadable;
        std::optional<std::int64_t> goneFrom;
        std::vector<std::pair<std::int64_t, std::int64_t>> asked;  // first, count
        std::int64_t delivered = 0;                                // sectors
    };

    explicit FakeSource(std::shared_ptr<State> state) : state_(std::move(state)) {}

    bool readSectors(std::int64_t first, std::span<std::uint8_t> out,
                     std::span<std::uint8_t> unreadable) override {
        std::unique_lock<std::mutex> lock(state_->mutex);
        const auto count = static_cast<std::int64_t>(unreadable.size());
        state_->asked.emplace_back(first, count);
        state_->changed.notify_all();
        state_->changed.wait(lock, [&] { return !state_->held || state_->cancelled; });
        if (state_->goneFrom && first + count > *state_->goneFrom) return false;
        const std::vector<std::uint8_t> bytes = patternOf(first, count);
        std::ranges::copy(bytes, out.begin());
        for (std::int64_t i = 0; i < count; ++i) {
            if (!state_->unreadable.contains(first + i)) continue;
            unreadable[static_cast<std::size_t>(i)] = 1;
            std::fill_n(out.begin() + i * static_cast<std::int64_t>(kSectorBytes), kSectorBytes, 0);
        }
        state_->delivered += count;
        state_->changed.notify_all();
        return true;
    }

    void cancel() override {
        const std::lock_guard<std::mutex> lock(state_->mutex);
        state_->cancelled = true;
        state_->changed.notify_all();
    }

  private:
    std::shared_ptr<State> state_;
};

ReadAheadSettings smallSettings() {
    ReadAheadSettings settings;
    settings.capacitySectors = 64;
    settings.chunkSectors = 8;
    settings.firstChunkSectors = 4;
    settings.jumpWait = 2s;
    settings.catchUpWait = 2s;
    return settings;
}

class ReadAheadTest : public ::testing::Test {
  protected:
    void start(ReadAheadSettings settings = smallSettings()) {
        readAhead = std::make_unique<ReadAhead>(std::make_unique<FakeSource>(state), settings);
    }

    // Waits (up to 5 s) until the source has delivered `sectors` in all.
    bool waitDelivered(std::int64_t sectors) {
        std::unique_lock<std::mutex> lock(state->mutex);
        return state->changed.wait_for(lock, 5s, [&] { return state->delivered >= sectors; });
    }

    void hold(bool held) {
        const std::lock_guard<std::mutex> lock(state->mutex);
        state->held = held;
        state->changed.notify_all();
    }

    std::pair<std::int64_t, std::int64_t> lastAsked() {
        const std::lock_guard<std::mutex> lock(state->mutex);
        return state->asked.back();
    }

    // Reads `count` sectors from `sector` and says whether they are the source's, read well.
    ::testing::AssertionResult readsPattern(std::int64_t sector, std::int64_t count) {
        std::vector<std::uint8_t> out(static_cast<std::size_t>(count) * kSectorBytes, 0xEE);
        const bool ok = readAhead->read(sector, out);
        if (!ok) return ::testing::AssertionFailure() << "read(" << sector << ") said false";
        if (out != patternOf(sector, count)) {
            return ::testing::AssertionFailure() << "read(" << sector << ") gave other bytes";
        }
        return ::testing::AssertionSuccess();
    }

    std::shared_ptr<FakeSource::State> state = std::make_shared<FakeSource::State>();
    std::unique_ptr<ReadAhead> readAhead;
};

TEST_F(ReadAheadTest, WhatFollowsAPlayIsReadAheadAndReadyWhileTheSourceIsHeld) {
    start();
    ASSERT_TRUE(readsPattern(1000, 4));
    // The reading goes on to fill the read-ahead: 64 sectors from 1000 - 8 kept behind.
    ASSERT_TRUE(waitDelivered(60));
    hold(true);
    for (std::int64_t sector = 1004; sector < 1052; sector += 4) {
        EXPECT_TRUE(readsPattern(sector, 4)) << sector;
    }
    hold(false);
    // Played on past what was held: the reading keeps up, in whole chunks.
    for (std::int64_t sector = 1052; sector < 1400; sector += 4) {
        ASSERT_TRUE(readsPattern(sector, 4)) << sector;
    }
    const std::lock_guard<std::mutex> lock(state->mutex);
    for (std::size_t i = 1; i < state->asked.size(); ++i) {
        EXPECT_EQ(state->asked[i].second, 8) << "request " << i;
    }
}

TEST_F(ReadAheadTest, AJumpStartsTheReadingAgainWhereThePlayWent) {
    start();
    ASSERT_TRUE(readsPattern(1000, 4));
    ASSERT_TRUE(waitDelivered(60));
    for (const std::int64_t to : {20000, 500, 508, 30000}) {
        EXPECT_TRUE(readsPattern(to, 4)) << to;
    }
    // 508 follows 500 closely enough to be no jump; the others start a read at their sector.
    const std::lock_guard<std::mutex> lock(state->mutex);
    std::vector<std::int64_t> firsts;
    for (const auto& [first, count] : state->asked) {
        if (count == 4) firsts.push_back(first);
    }
    EXPECT_EQ(firsts, (std::vector<std::int64_t>{1000, 20000, 500, 30000}));
}

TEST_F(ReadAheadTest, AReadBackWithinAFewSectorsIsNoJump) {
    start();
    ASSERT_TRUE(readsPattern(1000, 4));
    ASSERT_TRUE(readsPattern(1004, 4));
    ASSERT_TRUE(waitDelivered(60));
    hold(true);
    // A resume from the sector a pause faded out in: still held.
    EXPECT_TRUE(readsPattern(1002, 4));
    hold(false);
}

TEST_F(ReadAheadTest, ASourceTooSlowGivesSilenceAfterTheWaitAndThePlayGoesOn) {
    ReadAheadSettings settings = smallSettings();
    settings.jumpWait = 30ms;
    settings.catchUpWait = 30ms;
    start(settings);
    hold(true);
    std::vector<std::uint8_t> out(4 * kSectorBytes, 0xEE);
    EXPECT_FALSE(readAhead->read(1000, out));
    EXPECT_TRUE(std::ranges::all_of(out, [](std::uint8_t b) { return b == 0; }));
    // The next sectors are still on their way: no new jump, the reading goes on from 1000.
    EXPECT_FALSE(readAhead->read(1004, out));
    hold(false);
    ASSERT_TRUE(waitDelivered(8));
    EXPECT_TRUE(readsPattern(1008, 4));
    const std::lock_guard<std::mutex> lock(state->mutex);
    EXPECT_EQ(state->asked.front().first, 1000);
}

TEST_F(ReadAheadTest, AnUnreadableSectorIsSilenceAndTheSectorsAfterItReadWell) {
    state->unreadable = {1006};
    start();
    ASSERT_TRUE(readsPattern(1000, 4));
    std::vector<std::uint8_t> out(4 * kSectorBytes);
    EXPECT_FALSE(readAhead->read(1004, out));
    std::vector<std::uint8_t> expected = patternOf(1004, 4);
    std::fill_n(expected.begin() + 2 * kSectorBytes, kSectorBytes, 0);
    EXPECT_EQ(out, expected);
    EXPECT_TRUE(readsPattern(1008, 4));
    EXPECT_FALSE(readAhead->discChanged());
}

TEST_F(ReadAheadTest, ADiscGoneIsReportedAndEverythingReadsAsSilenceFromThen) {
    start();
    ASSERT_TRUE(readsPattern(1000, 4));
    {
        // The disc goes while the play is under way (set only now: a reader that met the
        // loss before the first read was answered would rightly answer it with silence).
        const std::lock_guard<std::mutex> lock(state->mutex);
        state->goneFrom = 1040;
    }
    std::vector<std::uint8_t> out(4 * kSectorBytes, 0xEE);
    std::int64_t at = 1004;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!readAhead->discChanged() && std::chrono::steady_clock::now() < deadline) {
        readAhead->read(at, out);  // the play goes on, so the reader reads on to the loss
        at += 4;
    }
    ASSERT_TRUE(readAhead->discChanged());
    // Even what was read before the loss is not played: it may be the old disc's last words.
    std::ranges::fill(out, 0xEE);
    EXPECT_FALSE(readAhead->read(at, out));
    EXPECT_TRUE(std::ranges::all_of(out, [](std::uint8_t b) { return b == 0; }));
    EXPECT_FALSE(readAhead->read(50, out));
}

TEST_F(ReadAheadTest, EndsWhileTheSourceIsStuckInARead) {
    ReadAheadSettings settings = smallSettings();
    settings.jumpWait = 10ms;
    start(settings);
    hold(true);
    std::vector<std::uint8_t> out(4 * kSectorBytes);
    readAhead->read(1000, out);  // the source now waits inside its read, until cancelled
    readAhead.reset();
    const std::lock_guard<std::mutex> lock(state->mutex);
    EXPECT_TRUE(state->cancelled);
}

}  // namespace
}  // namespace tondel::platform
