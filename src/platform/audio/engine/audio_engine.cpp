// The audio thread's loop: one block of 588 frames (one sector, 13 ms) at a time, paced by
// the output's blocking write; asleep while the stream is closed or corked, on the play
// board or, for an output that watches its connection, in the output.
#include "platform/audio/engine/audio_engine.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>

namespace tondel::platform {
namespace {

constexpr auto kSectorFrames = static_cast<std::int64_t>(kFramesPerSector);

bool sameLevels(VolumeRegisters a, VolumeRegisters b) {
    return a.master == b.master && a.cd == b.cd;
}

}  // namespace

AudioEngine::AudioEngine(SoundOutput& output, const PlayStateBoard& play, const MixerChip* mixer,
                         StreamClock::Clock clockMs)
    : output_(output), play_(play), mixer_(mixer), clockMs_(clockMs), clock_(std::move(clockMs)) {}

AudioEngine::~AudioEngine() {
    stop();
}

void AudioEngine::start() {
    if (thread_.joinable()) return;
    quit_ = false;
    if (output_.deep()) play_.setWaker([this] { output_.wake(); });
    thread_ = std::thread([this] { run(); });
}

void AudioEngine::stop() {
    if (!thread_.joinable()) return;
    quit_ = true;
    play_.wakeReaders();
    thread_.join();
    play_.setWaker({});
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

HeardPosition AudioEngine::heard(std::uint64_t generation) {
    return clock_.heard(generation);
}

bool AudioEngine::step() {
    napMs_.reset();
    const PlayState order = play_.read();
    if (!open_) {
        if (lost_) return reconnect(order);
        // Only a play the renderer has not begun opens the stream, and only once.
        const bool newPlay = order.mode == AudioMode::Playing &&
                             order.generation != renderer_.generation() &&
                             order.generation != refusedGeneration_;
        if (!newPlay || !openStream(order)) return false;
    }
    if (corked_) {
        if (order.mode != AudioMode::Playing) return false;
        uncork();
    } else if (output_.deep() && changed(order)) {
        takeBackUnheard(order);
        if (!open_) return true;
    }
    const bool wasSounding = renderer_.sounding();
    if (!writeBlock(order)) return true;
    if (wasSounding && !renderer_.sounding()) quietFrom_ = renderer_.streamFrames();
    if (output_.deep()) {
        const bool quiet = order.mode != AudioMode::Playing && !renderer_.sounding();
        return !quiet || windDown(order);
    }
    silentFrames_ = renderer_.sounding() ? 0 : silentFrames_ + kBlockFrames;
    if (silentFrames_ >= kIdleCloseFrames) closeStream();
    return true;
}

bool AudioEngine::openStream(const PlayState& order) {
    if (Done opened = output_.open(); !opened) {
        // A lost server that is not back yet is looked for again, not refused.
        if (!lost_) {
            noteFault(opened.error());
            refusedGeneration_ = order.generation;
        }
        clock_.setSound(false);
        return false;
    }
    open_ = true;
    corked_ = false;
    silentFrames_ = 0;
    writtenFor_ = order.generation;
    writtenLevels_ = levels();
    clock_.setSound(true);
    clock_.setRunning(true);
    // A new stream begins with a little silence, so that its first sound is not cut short
    // while the server sets it going.
    block_.assign(static_cast<std::size_t>(2 * kLeadInFrames), 0);
    pieces_.clear();
    renderer_.leadIn(block_, pieces_);
    return sendBlock(order);
}

void AudioEngine::closeStream() {
    output_.close();
    open_ = false;
    corked_ = false;
    clock_.setRunning(false);
}

bool AudioEngine::writeBlock(const PlayState& order) {
    block_.resize(static_cast<std::size_t>(2 * kBlockFrames));
    pieces_.clear();
    writtenFor_ = order.generation;
    writtenLevels_ = levels();
    renderer_.render(order, writtenLevels_, block_, pieces_);
    return sendBlock(order);
}

bool AudioEngine::sendBlock(const PlayState& order) {
    clock_.add(pieces_);
    if (!output_.write(block_)) {
        outputFailed(order);
        return false;
    }
    clock_.wrote(renderer_.streamFrames(), output_.delayFrames());
    return true;
}

bool AudioEngine::changed(const PlayState& order) const {
    return order.generation != writtenFor_ || !sameLevels(levels(), writtenLevels_);
}

// A deep buffer holds seconds not yet heard: what it holds beyond the heard position (and a
// margin) is rendered again as the new order or levels say, so that the change is heard at
// once, through the renderer's own fades.
void AudioEngine::takeBackUnheard(const PlayState& order) {
    const std::int64_t taken = renderer_.takeBack(output_.delayFrames() - kTakeBackMarginFrames);
    if (taken == 0) return;
    if (!output_.withdraw(taken)) {
        outputFailed(order);
        return;
    }
    clock_.wrote(renderer_.streamFrames(), output_.delayFrames());
}

// Nothing sounds, nor is to. Once the fade that ended the sound has been heard, the stream is
// corked and the silence it still holds dropped; until then a short nap.
bool AudioEngine::windDown(const PlayState& order) {
    const std::int64_t heard = renderer_.streamFrames() - output_.delayFrames();
    if (heard < quietFrom_) {
        napMs_ = (quietFrom_ - heard) * 1000 / kSampleRate + 1;
        return false;
    }
    output_.cork(true);
    const std::int64_t taken = renderer_.takeBack(output_.delayFrames());
    if (taken > 0 && !output_.withdraw(taken)) {
        outputFailed(order);
        return true;
    }
    corked_ = true;
    clock_.wrote(renderer_.streamFrames(), output_.delayFrames());
    clock_.setRunning(false);
    return true;
}

void AudioEngine::uncork() {
    output_.cork(false);
    corked_ = false;
    clock_.setRunning(true);
}

// A card or a file that failed is not tried again: a recording that failed misses what
// played meanwhile. A sound server that went is looked for again while the drive plays, the
// play meanwhile kept by the drive's own clock from what was heard last.
void AudioEngine::outputFailed(const PlayState& order) {
    open_ = false;
    corked_ = false;
    if (output_.deep()) {
        const HeardPosition heard = clock_.heard(order.generation);
        lostMs_ = clockMs_();
        lostGeneration_ = order.generation;
        lostSample_ = heard.kind == HeardPosition::Kind::Heard
                          ? heard.sample
                          : reached(order, lostMs_).anchorFrame * kSectorFrames;
        retryAtMs_ = lostMs_ + kRetryMs;
        lost_ = true;
        output_.close();
    } else {
        noteFault(output_.writeError());
        refusedGeneration_ = order.generation;
    }
    clock_.setRunning(false);
    clock_.setSound(false);
}

// Once a second at the most, and only while the drive plays: a new stream, and the play
// from where it has got to by the clock.
bool AudioEngine::reconnect(const PlayState& order) {
    if (order.mode != AudioMode::Playing) return false;
    const std::int64_t now = clockMs_();
    if (now < retryAtMs_) {
        napMs_ = retryAtMs_ - now;
        return false;
    }
    retryAtMs_ = now + kRetryMs;
    // A fresh renderer and clock: the new stream counts its frames from nought.
    renderer_ = AudioRenderer();
    clock_.restart();
    const PlayState from = reached(order, now);
    if (!openStream(from)) {
        napMs_ = kRetryMs;
        return false;
    }
    lost_ = false;
    return writeBlock(from);
}

// The order as it stands at `nowMs`: a play that was heard when the server went goes on
// from there; any other from its anchor.
PlayState AudioEngine::reached(const PlayState& order, std::int64_t nowMs) const {
    PlayState at = order;
    if (order.mode != AudioMode::Playing) return at;
    if (order.generation == lostGeneration_) {
        const std::int64_t sample = lostSample_ + (nowMs - lostMs_) * kSampleRate / 1000;
        at.anchorFrame = std::min(order.endFrame, sample / kSectorFrames);
    } else {
        at.anchorFrame = framePlayedAt({order.anchorFrame, order.anchorMs, order.endFrame}, nowMs);
    }
    return at;
}

void AudioEngine::run() {
    while (!quit_) {
        const std::uint64_t seen = play_.generation();
        if (!step()) idle(seen);
    }
    fadeAndClose();
}

void AudioEngine::idle(std::uint64_t seen) {
    if (napMs_) {
        play_.waitForChange(seen, std::chrono::milliseconds(*napMs_), &quit_);
    } else if (open_ && output_.deep()) {
        // Corked: asleep in the output, which tells at once of a server gone.
        if (play_.generation() == seen && !quit_ && !output_.sleepUntilWoken())
            outputFailed(play_.read());
    } else {
        play_.waitForChange(seen, std::chrono::hours(1), &quit_);
    }
}

void AudioEngine::fadeAndClose() {
    if (!open_) return;
    // A state of its own that asks for silence: what is heard fades out. Then silence until
    // the output has played the fade, since closing drops what it still holds; a deep one
    // plays out what it holds as it closes, taken back to the fade first.
    PlayState quiet;
    quiet.generation = kNoGeneration - 1;
    if (output_.deep() && !corked_) takeBackUnheard(quiet);
    for (int blocks = 0; open_ && renderer_.sounding() && blocks < 4; ++blocks) {
        if (!writeBlock(quiet)) return;
    }
    if (!open_) return;
    if (!output_.deep()) {
        for (std::int64_t held = output_.delayFrames(); held > 0; held -= kBlockFrames) {
            if (!writeBlock(quiet)) return;
        }
    }
    closeStream();
}

}  // namespace tondel::platform
