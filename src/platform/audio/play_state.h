// The drive's play state as another thread may read it: the drive publishes a snapshot on
// every change, and a reader (the audio thread that plays the disc's sound) takes a copy
// without touching the drive. The change counter is read without a lock, so a reader can
// poll it every buffer and take the lock only when something changed; a reader with nothing
// to play can instead sleep until the next change.
#pragma once

#include "platform/internal.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio/disc_audio.h"

namespace tondel::platform {

enum class AudioMode { Idle, Playing, Paused };

// Absolute frames [first, end) of a track mastered with pre-emphasis; sorted, apart.
struct FrameSpan {
    std::int64_t first = 0;
    std::int64_t end = 0;
};
using FrameSpans = std::vector<FrameSpan>;

struct PlayState {
    AudioMode mode = AudioMode::Idle;
    // While playing: the frame the running play (or its resumed part) began at, and the
    // drive clock's time (ms) at that moment; the frame now is anchorFrame + 75 a second
    // since anchorMs, up to endFrame. While paused or idle: anchorFrame is the frame under
    // the pickup, where a resume goes on.
    std::int64_t anchorFrame = 0;
    std::int64_t anchorMs = 0;
    std::int64_t endFrame = 0;  // the play stops before this frame
    // The play runs to the disc's lead-out: its end is where the disc's own sound ends, so
    // it is heard to the last sample; a play that ends short of it fades out there instead.
    bool endsAtLeadOut = false;
    // The audio of the disc in the drive; nullptr with no disc, or a disc that reads as
    // silence. Shared, so it outlives a disc taken out while a buffer is being read.
    std::shared_ptr<DiscAudio> audio;
    // Where the disc's tracks are flagged as pre-emphasised; nullptr: nowhere. Made once
    // for each disc, so that the same disc is the same pointer.
    std::shared_ptr<const FrameSpans> emphasis;
    // The snapshot's generation: counts the snapshots published, so a reader that saw the
    // same number has nothing new. The audio thread's stream pieces and the sound clock's
    // heard() name a play state by it.
    std::uint64_t generation = 0;
};

bool samePlay(const PlayState& a, const PlayState& b);

// Where a running play's position counts from: it was at `frame` at the clock's `ms`, and it
// stops before `endFrame`.
struct PlayAnchor {
    std::int64_t frame = 0;
    std::int64_t ms = 0;
    std::int64_t endFrame = 0;
};

// The first whole millisecond of the clock at which the play anchored there reaches `frame`.
std::int64_t msWhenPlayed(const PlayAnchor& anchor, std::int64_t frame);
// The frame the play anchored there has reached at the clock's `ms`: the frames whole
// milliseconds have carried it, up to its end.
std::int64_t framePlayedAt(const PlayAnchor& anchor, std::int64_t ms);

class PlayStateBoard {
  public:
    // The drive's side: publishes `state` as the new snapshot unless it plays the same as
    // the last one; bumps the change counter when it does.
    void publish(const PlayState& state);
    // The reader's side.
    PlayState read() const;
    std::uint64_t generation() const { return generation_.load(std::memory_order_acquire); }
    // Sleeps until the change counter is past `seen`, or `timeout` has gone by, or `stop`
    // (when given) is set and wakeReaders() called; true when the counter is past.
    bool waitForChange(std::uint64_t seen, std::chrono::milliseconds timeout,
                       const std::atomic<bool>* stop = nullptr) const;
    void wakeReaders() const;
    // Called, under the board's lock, at every change and wakeReaders(): for a reader that
    // sleeps elsewhere than on this board (in a sound library's loop, say). Empty: none.
    void setWaker(std::function<void()> waker) const;

  private:
    mutable std::function<void()> waker_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    PlayState current_;
    std::atomic<std::uint64_t> generation_ = 0;
};

}  // namespace tondel::platform
