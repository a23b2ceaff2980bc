// The heard stream frame, and the source sample it carries, from the output's own clock.
#include "platform/audio/engine/stream_clock.h"

#include <algorithm>
#include <utility>

namespace tondel::platform {

StreamClock::StreamClock(Clock clockMs) : clockMs_(std::move(clockMs)) {}

void StreamClock::add(std::span<const StreamPiece> pieces) {
    const std::lock_guard lock(mutex_);
    for (const StreamPiece& piece : pieces) {
        // A piece from a frame taken back replaces what had been written from there.
        while (!pieces_.empty() && pieces_.back().streamFrame >= piece.streamFrame)
            pieces_.pop_back();
        if (!pieces_.empty()) {
            const StreamPiece& last = pieces_.back();
            const std::int64_t run = piece.streamFrame - last.streamFrame;
            const bool continues = last.generation == piece.generation &&
                                   last.advancing == piece.advancing &&
                                   piece.sample == last.sample + (last.advancing ? run : 0);
            if (continues) continue;
        }
        pieces_.push_back(piece);
    }
}

void StreamClock::wrote(std::int64_t streamFrames, std::int64_t delayFrames) {
    const std::int64_t nowMs = clockMs_();
    const std::lock_guard lock(mutex_);
    written_ = streamFrames;
    heardAtWrite_ = std::clamp<std::int64_t>(streamFrames - delayFrames, 0, streamFrames);
    writeMs_ = nowMs;
    // Keep the piece being heard and those after it.
    while (pieces_.size() > 1 && pieces_[1].streamFrame <= heardAtWrite_) pieces_.pop_front();
}

void StreamClock::setRunning(bool running) {
    const std::int64_t nowMs = clockMs_();
    const std::lock_guard lock(mutex_);
    running_ = running;
    if (!running) heardAtWrite_ = written_;
    writeMs_ = nowMs;
}

void StreamClock::setSound(bool on) {
    const std::lock_guard lock(mutex_);
    sound_ = on;
}

void StreamClock::restart() {
    const std::lock_guard lock(mutex_);
    pieces_.clear();
    running_ = false;
    written_ = 0;
    heardAtWrite_ = 0;
}

std::int64_t StreamClock::heardFrame() const {
    if (!running_) return heardAtWrite_;
    const std::int64_t sinceMs = std::max<std::int64_t>(0, clockMs_() - writeMs_);
    return std::min(written_, heardAtWrite_ + sinceMs * kSampleRate / 1000);
}

HeardPosition StreamClock::heard(std::uint64_t generation) const {
    const std::lock_guard lock(mutex_);
    if (!sound_) return {HeardPosition::Kind::NoSound, 0};
    const std::int64_t frame = heardFrame();
    // The piece that holds the heard frame: the last one that begins at or before it.
    auto piece =
        std::upper_bound(pieces_.begin(), pieces_.end(), frame,
                         [](std::int64_t at, const StreamPiece& p) { return at < p.streamFrame; });
    if (piece == pieces_.begin()) return {HeardPosition::Kind::Pending, 0};
    --piece;
    if (piece->generation != generation) return {HeardPosition::Kind::Pending, 0};
    const std::int64_t sample = piece->sample + (piece->advancing ? frame - piece->streamFrame : 0);
    return {HeardPosition::Kind::Heard, sample};
}

}  // namespace tondel::platform
