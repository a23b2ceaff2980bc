// A drive's audio read ahead of the play by a thread of its own, so that the audio thread
// finds the sectors it asks for already read. The thread reads on from where the play asks,
// a chunk at a time, until seconds of sound are held; a play that jumps elsewhere starts the
// reading again there. The audio thread never waits for the drive for more than a bound.
#pragma once

#include "platform/internal.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace tondel::platform {

// What the reading thread reads from: a drive's sectors, a run at a time.
class ReadAheadSource {
  public:
    virtual ~ReadAheadSource() = default;
    // Reads the sectors from the absolute frame `first` on into `out` (a whole number of
    // sectors). A sector that could not be read is silence and has its `unreadable` byte set.
    // Returns false once the disc has gone (changed or removed): the source is then done and
    // reads nothing more.
    virtual bool readSectors(std::int64_t first, std::span<std::uint8_t> out,
                             std::span<std::uint8_t> unreadable) = 0;
    // Asks a read under way to give up soon; called from another thread before the end.
    virtual void cancel() = 0;
};

struct ReadAheadSettings {
    std::int64_t capacitySectors = 300;  // 4 s: the most sectors held
    std::int64_t chunkSectors = 16;      // read at a time while the play runs on
    std::int64_t firstChunkSectors = 4;  // read first after a jump, to sound soon
    // How long read() waits for sectors not yet read: after a jump the drive has to seek
    // (and may have to spin up); on the way it only has to catch up.
    std::chrono::milliseconds jumpWait{1000};
    std::chrono::milliseconds catchUpWait{250};
};

class ReadAhead {
  public:
    ReadAhead(std::unique_ptr<ReadAheadSource> source, ReadAheadSettings settings);
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // DiscAudio::read: the sectors from the absolute frame `sector` into `out`. A sector not
    // read in time, unreadable, or asked for after the disc has gone is silence, and the
    // answer is false.
    bool read(std::int64_t sector, std::span<std::uint8_t> out);
    // The source has found the disc changed or gone.
    bool discChanged() const { return discGone_.load(); }

  private:
    void run();
    std::int64_t chunkWanted() const;
    void readChunk(std::unique_lock<std::mutex>& lock, std::int64_t count);
    void commit(std::int64_t first, std::int64_t count, std::uint64_t jumps);
    bool needsRestart(std::int64_t sector) const;
    void restartAt(std::int64_t sector);
    bool holds(std::int64_t sector) const { return sector >= start_ && sector < end_; }
    std::int64_t room() const { return settings_.capacitySectors - (end_ - start_); }
    std::size_t slot(std::int64_t sector) const;
    bool copyOut(std::int64_t sector, std::span<std::uint8_t> out) const;
    void dropBefore(std::int64_t sector);

    const std::unique_ptr<ReadAheadSource> source_;
    const ReadAheadSettings settings_;

    mutable std::mutex mutex_;
    std::condition_variable wanted_;   // the reading thread waits for room or a jump
    std::condition_variable arrived_;  // read() waits for sectors
    // Sectors [start_, end_) are held; sector s sits at slot s mod capacity. Until the first
    // read() asks for something, nothing is read.
    bool asked_ = false;
    std::int64_t start_ = 0;
    std::int64_t end_ = 0;
    std::uint64_t jumps_ = 0;  // counts jumps, so a chunk read before one is dropped
    std::vector<std::uint8_t> bytes_;
    std::vector<std::uint8_t> unreadable_;
    bool quit_ = false;
    std::atomic<bool> discGone_{false};

    // The reading thread's own buffers for the chunk under way.
    std::vector<std::uint8_t> chunkBytes_;
    std::vector<std::uint8_t> chunkUnreadable_;
    std::thread thread_;
};

}  // namespace tondel::platform
