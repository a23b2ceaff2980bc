// The published play state: a copy under a lock, with the change counter outside it and a
// condition variable for a reader that sleeps until the next change.
#include "platform/audio/play_state.h"

#include <algorithm>
#include <utility>

namespace tondel::platform {

bool samePlay(const PlayState& a, const PlayState& b) {
    return a.mode == b.mode && a.anchorFrame == b.anchorFrame && a.anchorMs == b.anchorMs &&
           a.endFrame == b.endFrame && a.endsAtLeadOut == b.endsAtLeadOut && a.audio == b.audio &&
           a.emphasis == b.emphasis;
}

std::int64_t msWhenPlayed(const PlayAnchor& anchor, std::int64_t frame) {
    const std::int64_t frames = frame - anchor.frame;
    return anchor.ms + (frames * 1000 + kFramesPerSecond - 1) / kFramesPerSecond;
}

std::int64_t framePlayedAt(const PlayAnchor& anchor, std::int64_t ms) {
    const std::int64_t elapsedMs = std::max<std::int64_t>(0, ms - anchor.ms);
    return std::min(anchor.endFrame, anchor.frame + elapsedMs * kFramesPerSecond / 1000);
}

void PlayStateBoard::publish(const PlayState& state) {
    {
        const std::lock_guard lock(mutex_);
        if (samePlay(state, current_)) return;
        const std::uint64_t generation = current_.generation + 1;
        current_ = state;
        current_.generation = generation;
        generation_.store(current_.generation, std::memory_order_release);
        if (waker_) waker_();
    }
    changed_.notify_all();
}

bool PlayStateBoard::waitForChange(std::uint64_t seen, std::chrono::milliseconds timeout,
                                   const std::atomic<bool>* stop) const {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, timeout, [&] { return current_.generation > seen || (stop && *stop); });
    return current_.generation > seen;
}

void PlayStateBoard::wakeReaders() const {
    // Taking the lock orders the wake after a waiter's look at `stop`: none is missed.
    const std::lock_guard lock(mutex_);
    changed_.notify_all();
    if (waker_) waker_();
}

void PlayStateBoard::setWaker(std::function<void()> waker) const {
    const std::lock_guard lock(mutex_);
    waker_ = std::move(waker);
}

PlayState PlayStateBoard::read() const {
    const std::lock_guard lock(mutex_);
    return current_;
}

}  // namespace tondel::platform
