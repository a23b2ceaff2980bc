// Real-time pacing for outputs that have no device clock of their own (a WAV file, no sound):
// once more than a small buffer's worth is ahead of the monotonic clock, a write blocks until
// it has drained to a low mark, so the thread that writes runs at the rate a sound card would
// take the samples, and wakes a few times per buffer rather than once per write.
#pragma once

#include "platform/internal.h"

#include <cstdint>
#include <functional>

namespace tondel::platform {

// The clock a pacer reads and the way it waits; tests give a clock they move themselves.
struct PaceClock {
    std::function<std::int64_t()> nowNs;
    std::function<void(std::int64_t deadlineNs)> sleepUntilNs;
};

// The monotonic clock and a real sleep.
PaceClock monotonicPaceClock();

class Pacer {
  public:
    Pacer(PaceClock clock, std::int64_t bufferFrames, std::int64_t lowFrames);
    // A new stream: nothing written, nothing played.
    void start();
    // Counts frames as written; when more than the buffer is then ahead of the clock, blocks
    // until only the low mark is.
    void wrote(std::int64_t frames);
    // Frames written but not yet due by the clock.
    std::int64_t aheadFrames() const;
    std::int64_t nowNs() const { return clock_.nowNs(); }

  private:
    std::int64_t playedFrames(std::int64_t nowNs) const;

    PaceClock clock_;
    std::int64_t bufferFrames_;
    std::int64_t lowFrames_;
    std::int64_t startNs_ = 0;
    std::int64_t written_ = 0;
};

}  // namespace tondel::platform
