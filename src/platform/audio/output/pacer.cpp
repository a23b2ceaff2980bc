// Pacing by the monotonic clock: the stream's frames are due at 44,100 a second from its start.
#include "platform/audio/output/pacer.h"

#include <chrono>
#include <thread>

#include "platform/audio/output/sound_output.h"

namespace tondel::platform {
namespace {

constexpr std::int64_t kNsPerSecond = 1'000'000'000;

std::int64_t framesToNs(std::int64_t frames) {
    return frames * kNsPerSecond / kOutputRate;
}

}  // namespace

PaceClock monotonicPaceClock() {
    using Clock = std::chrono::steady_clock;
    return PaceClock{
        [] {
            return std::chrono::duration_cast<std::chrono::nanoseconds>(
                       Clock::now().time_since_epoch())
                .count();
        },
        [](std::int64_t deadlineNs) {
            std::this_thread::sleep_until(Clock::time_point(std::chrono::nanoseconds(deadlineNs)));
        }};
}

Pacer::Pacer(PaceClock clock, std::int64_t bufferFrames, std::int64_t lowFrames)
    : clock_(std::move(clock)), bufferFrames_(bufferFrames), lowFrames_(lowFrames) {}

void Pacer::start() {
    startNs_ = clock_.nowNs();
    written_ = 0;
}

std::int64_t Pacer::playedFrames(std::int64_t nowNs) const {
    return (nowNs - startNs_) * kOutputRate / kNsPerSecond;
}

void Pacer::wrote(std::int64_t frames) {
    const std::int64_t now = clock_.nowNs();
    // A writer that fell behind has left a gap, as a sound card's underrun does: the clock
    // starts again from what was written, so that no burst is taken faster than real time.
    if (playedFrames(now) > written_) startNs_ = now - framesToNs(written_);
    written_ += frames;
    if (written_ - playedFrames(now) <= bufferFrames_) return;
    const std::int64_t deadline = startNs_ + framesToNs(written_ - lowFrames_);
    if (deadline > now) clock_.sleepUntilNs(deadline);
}

std::int64_t Pacer::aheadFrames() const {
    const std::int64_t ahead = written_ - playedFrames(clock_.nowNs());
    return ahead > 0 ? ahead : 0;
}

}  // namespace tondel::platform
