// The audio thread's loop: one block of 588 frames (one sector, 13 ms) at a time, paced by
// the output's blocking write; asleep on a condition variable while the stream is closed.
#include "platform/audio/engine/audio_engine.h"

#include <chrono>
#include <string>
#include <utility>

namespace tondel::platform {

AudioEngine::AudioEngine(SoundOutput& output, const PlayStateBoard& play, const MixerChip* mixer,
                         StreamClock::Clock clockMs)
    : output_(output), play_(play), mixer_(mixer), clock_(std::move(clockMs)) {}

AudioEngine::~AudioEngine() {
    stop();
}

void AudioEngine::start() {
    if (thread_.joinable()) return;
    quit_ = false;
    thread_ = std::thread([this] { run(); });
}

void AudioEngine::stop() {
    if (!thread_.joinable()) return;
    quit_ = true;
    play_.wakeReaders();
    thread_.join();
}

std::string AudioEngine::fault() const {
    const std::lock_guard lock(faultMutex_);
    return fault_;
}

void AudioEngine::noteFault(std::string why) {
    if (why.empty()) return;
    const std::lock_guard lock(faultMutex_);
    fault_ = std::move(why);
}

HeardPosition AudioEngine::heard(std::uint64_t changes) {
    return clock_.heard(changes);
}

bool AudioEngine::step() {
    const PlayState order = play_.read();
    if (!open_) {
        // Only a play the renderer has not begun opens the stream, and only once.
        const bool newPlay = order.mode == AudioMode::Playing &&
                             order.changes != renderer_.generation() &&
                             order.changes != refusedGeneration_;
        if (!newPlay || !openStream(order)) return false;
    }
    if (!writeBlock(order)) return true;
    silentFrames_ = renderer_.sounding() ? 0 : silentFrames_ + kBlockFrames;
    if (silentFrames_ >= kIdleCloseFrames) closeStream();
    return true;
}

bool AudioEngine::openStream(const PlayState& order) {
    std::string error;
    if (!output_.open(error)) {
        noteFault(std::move(error));
        refusedGeneration_ = order.changes;
        clock_.setSound(false);
        return false;
    }
    open_ = true;
    silentFrames_ = 0;
    clock_.setSound(true);
    clock_.setRunning(true);
    // A new stream begins with a little silence, so that its first sound is not cut short
    // while the server sets it going.
    block_.assign(static_cast<std::size_t>(2 * kLeadInFrames), 0);
    pieces_.clear();
    renderer_.leadIn(block_, pieces_);
    clock_.add(pieces_);
    if (!output_.write(block_)) {
        noteFault(output_.writeError());
        open_ = false;
        refusedGeneration_ = order.changes;
        clock_.setSound(false);
        return false;
    }
    clock_.wrote(renderer_.streamFrames(), output_.delayFrames());
    return true;
}

void AudioEngine::closeStream() {
    output_.close();
    open_ = false;
    clock_.setRunning(false);
}

bool AudioEngine::writeBlock(const PlayState& order) {
    block_.resize(static_cast<std::size_t>(2 * kBlockFrames));
    pieces_.clear();
    renderer_.render(order, mixer_ ? mixer_->volume() : VolumeRegisters{}, block_, pieces_);
    clock_.add(pieces_);
    if (!output_.write(block_)) {
        // The output has closed itself; the drive keeps time by its own clock until a new
        // play opens the stream again.
        noteFault(output_.writeError());
        open_ = false;
        refusedGeneration_ = order.changes;
        clock_.setRunning(false);
        clock_.setSound(false);
        return false;
    }
    clock_.wrote(renderer_.streamFrames(), output_.delayFrames());
    return true;
}

void AudioEngine::run() {
    while (!quit_) {
        const std::uint64_t seen = play_.changes();
        if (!step()) play_.waitForChange(seen, std::chrono::hours(1), &quit_);
    }
    fadeAndClose();
}

void AudioEngine::fadeAndClose() {
    if (!open_) return;
    // A state of its own that asks for silence: what is heard fades out. Then silence until
    // the output has played the fade, since closing drops what it still holds.
    PlayState quiet;
    quiet.changes = kNoGeneration - 1;
    for (int blocks = 0; renderer_.sounding() && blocks < 4; ++blocks) {
        if (!writeBlock(quiet)) return;
    }
    for (std::int64_t held = output_.delayFrames(); held > 0; held -= kBlockFrames) {
        if (!writeBlock(quiet)) return;
    }
    closeStream();
}

}  // namespace tondel::platform
