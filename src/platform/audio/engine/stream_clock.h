// What is heard now: the audio thread records what each run of stream frames carries and,
// after every write, how far the output has got (frames written minus its delay); the drive
// asks from its own thread which source sample that is. Between two writes the position is
// carried on by the clock, never past what was written.
#pragma once

#include "platform/internal.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <span>

#include "platform/audio/engine/audio_renderer.h"
#include "platform/audio/play_state.h"
#include "platform/audio/sound_clock.h"

namespace tondel::platform {

class StreamClock {
  public:
    using Clock = std::function<std::int64_t()>;  // monotonic milliseconds
    explicit StreamClock(Clock clockMs);

    // The audio thread's side.
    void add(std::span<const StreamPiece> pieces);
    // The output holds `streamFrames` frames in all, `delayFrames` of them not yet heard.
    void wrote(std::int64_t streamFrames, std::int64_t delayFrames);
    // The stream is open (its clock runs) or closed (all it was given has been heard).
    void setRunning(bool running);
    // No output at all, or one again.
    void setSound(bool on);
    // A new stream, whose frames count from nought: nothing of the old one is kept.
    void restart();

    // The drive's side.
    HeardPosition heard(std::uint64_t generation) const;

  private:
    std::int64_t heardFrame() const;  // under the lock

    Clock clockMs_;
    mutable std::mutex mutex_;
    std::deque<StreamPiece> pieces_;
    bool sound_ = true;
    bool running_ = false;
    std::int64_t written_ = 0;
    std::int64_t heardAtWrite_ = 0;
    std::int64_t writeMs_ = 0;
};

}  // namespace tondel::platform
