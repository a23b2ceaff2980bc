// The held sectors form a ring: the reading thread appends whole chunks at end_, read()
// copies out and lets go of what the play has passed. Both sides hold the mutex only to copy;
// the drive is read with it released.
#include "platform/cdrom/hardware/read_ahead.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/audio/disc_audio.h"

namespace tondel::platform {
namespace {

// A few sectors behind the play stay held, so that a play that goes on from a little way
// back (a resume from the sector a pause faded out in) is no jump.
constexpr std::int64_t kKeptBehind = 8;

void silence(std::span<std::uint8_t> out) {
    std::ranges::fill(out, std::uint8_t{0});
}

}  // namespace

ReadAhead::ReadAhead(std::unique_ptr<ReadAheadSource> source, ReadAheadSettings settings)
    : source_(std::move(source)), settings_(settings) {
    bytes_.resize(static_cast<std::size_t>(settings_.capacitySectors) * kSectorBytes);
    unreadable_.resize(static_cast<std::size_t>(settings_.capacitySectors));
    thread_ = std::thread([this] { run(); });
}

ReadAhead::~ReadAhead() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    source_->cancel();
    wanted_.notify_all();
    arrived_.notify_all();
    thread_.join();
}

bool ReadAhead::read(std::int64_t sector, std::span<std::uint8_t> out) {
    const auto count = static_cast<std::int64_t>(out.size() / kSectorBytes);
    std::unique_lock<std::mutex> lock(mutex_);
    if (discGone_) {
        silence(out);
        return false;
    }
    const bool jump = needsRestart(sector);
    if (jump) restartAt(sector);
    dropBefore(sector - kKeptBehind);
    const std::int64_t last = std::min(sector + count, start_ + settings_.capacitySectors);
    arrived_.wait_for(lock, jump ? settings_.jumpWait : settings_.catchUpWait,
                      [&] { return quit_ || discGone_ || end_ >= last; });
    bool ok = !discGone_;
    for (std::int64_t i = 0; i < count; ++i) {
        const std::span<std::uint8_t> part =
            out.subspan(static_cast<std::size_t>(i) * kSectorBytes, kSectorBytes);
        if (discGone_ || !holds(sector + i)) {
            silence(part);
            ok = false;
        } else {
            ok = copyOut(sector + i, part) && ok;
        }
    }
    return ok;
}

bool ReadAhead::needsRestart(std::int64_t sector) const {
    return !asked_ || sector < start_ || sector > end_ + settings_.chunkSectors;
}

void ReadAhead::restartAt(std::int64_t sector) {
    asked_ = true;
    start_ = end_ = sector;
    ++jumps_;
    wanted_.notify_one();
}

void ReadAhead::dropBefore(std::int64_t sector) {
    if (sector <= start_) return;
    const bool hadRoom = room() >= chunkWanted();
    start_ = sector;
    end_ = std::max(end_, start_);
    // The reading thread sleeps until a whole chunk fits; it is woken only then.
    if (!hadRoom && room() >= chunkWanted()) wanted_.notify_one();
}

std::size_t ReadAhead::slot(std::int64_t sector) const {
    const std::int64_t capacity = settings_.capacitySectors;
    return static_cast<std::size_t>(((sector % capacity) + capacity) % capacity);
}

bool ReadAhead::copyOut(std::int64_t sector, std::span<std::uint8_t> out) const {
    const std::size_t at = slot(sector);
    std::memcpy(out.data(), bytes_.data() + at * kSectorBytes, kSectorBytes);
    return unreadable_[at] == 0;
}

std::int64_t ReadAhead::chunkWanted() const {
    return end_ == start_ ? settings_.firstChunkSectors : settings_.chunkSectors;
}

void ReadAhead::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!quit_) {
        const std::int64_t count = chunkWanted();
        if (!asked_ || discGone_ || room() < count) {
            wanted_.wait(lock);
            continue;
        }
        readChunk(lock, count);
    }
}

void ReadAhead::readChunk(std::unique_lock<std::mutex>& lock, std::int64_t count) {
    const std::int64_t first = end_;
    const std::uint64_t jumps = jumps_;
    lock.unlock();
    chunkBytes_.assign(static_cast<std::size_t>(count) * kSectorBytes, 0);
    chunkUnreadable_.assign(static_cast<std::size_t>(count), 0);
    const bool present = source_->readSectors(first, chunkBytes_, chunkUnreadable_);
    lock.lock();
    if (!present) {
        discGone_ = true;
        arrived_.notify_all();
        return;
    }
    commit(first, count, jumps);
}

void ReadAhead::commit(std::int64_t first, std::int64_t count, std::uint64_t jumps) {
    // A jump since the chunk was asked for, or a play that has passed it: the part still
    // wanted is what lies at and after end_.
    if (jumps != jumps_ || first > end_) return;
    for (std::int64_t i = end_ - first; i < count; ++i) {
        const std::size_t at = slot(first + i);
        std::memcpy(bytes_.data() + at * kSectorBytes,
                    chunkBytes_.data() + static_cast<std::size_t>(i) * kSectorBytes, kSectorBytes);
        unreadable_[at] = chunkUnreadable_[static_cast<std::size_t>(i)];
    }
    end_ = std::max(end_, first + count);
    arrived_.notify_all();
}

}  // namespace tondel::platform
