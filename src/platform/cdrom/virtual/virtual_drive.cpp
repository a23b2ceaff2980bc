// The virtual drive's state machine. A play is held as the frame and clock time it began
// at and the frame it ends at; the position is computed from the clock when asked, and a
// play whose end has been reached is over from then on. With sound, the play's frame and
// time are brought to what is heard at every query; the clock carries on only without it.
#include "platform/cdrom/virtual/virtual_drive.h"

#include <algorithm>
#include <utility>

#include "platform/cdrom/disc/disc_answers.h"
#include "platform/console/wakeups.h"

namespace tondel::platform {
VirtualDrive::VirtualDrive(Clock clockMs, std::optional<Disc> disc)
    : clockMs_(std::move(clockMs)), disc_(std::move(disc)) {
    if (disc_) position_ = firstTrackStart(*disc_);
    emphasis_ = disc_ ? preEmphasisSpans(*disc_) : nullptr;
    publish();
}

std::int64_t VirtualDrive::now() const {
    return clockMs_();
}

void VirtualDrive::followHeard() {
    const HeardPosition heard = sound_->heard(board_.generation());
    if (heard.kind == HeardPosition::Kind::NoSound) {
        ownClock_ = true;
        return;
    }
    // Sound again (a stream opened anew): the play waits for it from where the clock got to.
    if (std::exchange(ownClock_, false) && audio_ == AudioMode::Playing) {
        segmentFrame_ = framePlayedAt(segment(), now());
        segmentMs_ = now();
    }
    if (heard.kind == HeardPosition::Kind::Pending) {
        // Not heard yet (a new stream can start late): the play waits for its sound.
        if (audio_ == AudioMode::Playing) segmentMs_ = now();
        return;
    }
    const std::int64_t frame = heard.sample / static_cast<std::int64_t>(kFramesPerSector);
    if (audio_ == AudioMode::Paused) {
        position_ = frame;  // where the sound faded out, and where a resume goes on
        playStart_ = frame;
        return;
    }
    // Rebased on what is heard, so that should the sound fail, the clock goes on from here.
    segmentFrame_ = std::min(frame, playEnd_);
    segmentMs_ = now();
}

void VirtualDrive::settle() {
    if (audio_ == AudioMode::Paused) followSound();
    if (audio_ != AudioMode::Playing) return;
    followSound();
    if (framePlayedAt(segment(), now()) >= playEnd_) {
        audio_ = AudioMode::Idle;
        position_ = playEnd_;
        publish();
    }
}

void VirtualDrive::publish() {
    PlayState state;
    state.mode = audio_;
    state.anchorFrame = audio_ == AudioMode::Playing ? segmentFrame_ : position_;
    state.anchorMs = audio_ == AudioMode::Playing ? segmentMs_ : 0;
    state.endFrame = audio_ == AudioMode::Idle ? state.anchorFrame : playEnd_;
    state.endsAtLeadOut = disc_ && state.endFrame >= disc_->leadOut;
    state.audio = disc_ ? disc_->audio : nullptr;
    state.emphasis = emphasis_;
    board_.publish(state);
}

DeviceError VirtualDrive::discReady() {
    if (trayOpen_ || !disc_ || (readyAtMs_ && now() < *readyAtMs_)) return DeviceError::NotReady;
    settle();
    return DeviceError::None;
}

void VirtualDrive::dropPlay() {
    position_ = positionFrames();
    audio_ = AudioMode::Idle;
    publish();
}

bool VirtualDrive::ready() {
    return discReady() == DeviceError::None;
}

bool VirtualDrive::playing() {
    settle();
    return audio_ == AudioMode::Playing;
}

bool VirtualDrive::paused() {
    settle();
    return audio_ == AudioMode::Paused;
}

AudioMode VirtualDrive::audioMode() {
    settle();
    return audio_;
}

std::int64_t VirtualDrive::positionFrames() {
    settle();
    if (audio_ != AudioMode::Playing) return position_;
    return framePlayedAt(segment(), now());
}

std::uint32_t VirtualDrive::deviceStatus() {
    std::uint32_t status = kStatusPlaysAudio | kStatusRedBook;
    if (trayOpen_) status |= kStatusDoorOpen;
    if (!locked_) status |= kStatusDoorUnlocked;
    if (!disc_) status |= kStatusNoDisc;
    return status;
}

bool VirtualDrive::audioPlaying() {
    return playing();
}

DeviceError VirtualDrive::diskInfo(DiskInfo& info) {
    if (const DeviceError error = discReady(); error != DeviceError::None) return error;
    info = diskInfoOf(*disc_);
    return DeviceError::None;
}

DeviceError VirtualDrive::trackInfo(int track, TrackInfo& info) {
    if (const DeviceError error = discReady(); error != DeviceError::None) return error;
    const std::optional<TrackInfo> found = trackInfoOf(*disc_, track);
    if (!found) return DeviceError::GeneralFailure;
    info = *found;
    return DeviceError::None;
}

DeviceError VirtualDrive::qChannel(QChannelInfo& info) {
    if (const DeviceError error = discReady(); error != DeviceError::None) return error;
    info = qChannelAt(*disc_, positionFrames());
    return DeviceError::None;
}

DeviceError VirtualDrive::audioStatus(AudioStatusInfo& info) {
    if (const DeviceError error = discReady(); error != DeviceError::None) return error;
    info.paused = audio_ == AudioMode::Paused;
    info.start = redBookAddress(playStart_);
    info.end = redBookAddress(playEnd_);
    return DeviceError::None;
}

DeviceError VirtualDrive::play(std::int64_t startFrame, std::int64_t count) {
    if (const DeviceError error = discReady(); error != DeviceError::None) return error;
    if (count < 0 || startFrame < firstTrackStart(*disc_) || startFrame >= disc_->leadOut) {
        return DeviceError::GeneralFailure;
    }
    // A new play replaces a running or paused one; audio never runs into a data track.
    const std::int64_t end = std::min(startFrame + count, audioEndFrom(*disc_, startFrame));
    playStart_ = startFrame;
    playEnd_ = end;
    segmentFrame_ = startFrame;
    segmentMs_ = now();
    position_ = startFrame;
    audio_ = end > startFrame ? AudioMode::Playing : AudioMode::Idle;
    publish();
    return DeviceError::None;
}

DeviceError VirtualDrive::stopAudio() {
    if (const DeviceError error = discReady(); error != DeviceError::None) return error;
    if (audio_ == AudioMode::Playing) {
        position_ = positionFrames();
        playStart_ = position_;
        audio_ = AudioMode::Paused;
    } else if (audio_ == AudioMode::Paused) {
        audio_ = AudioMode::Idle;
    }
    publish();
    return DeviceError::None;
}

DeviceError VirtualDrive::resumeAudio() {
    if (const DeviceError error = discReady(); error != DeviceError::None) return error;
    if (audio_ != AudioMode::Paused) return DeviceError::GeneralFailure;
    position_ = positionFrames();  // with sound: where the pause's fade-out ended
    segmentFrame_ = position_;
    segmentMs_ = now();
    audio_ = AudioMode::Playing;
    publish();
    return DeviceError::None;
}

DeviceError VirtualDrive::eject() {
    if (locked_) return DeviceError::GeneralFailure;
    dropPlay();
    trayOpen_ = true;
    return DeviceError::None;
}

DeviceError VirtualDrive::lockDoor(bool lock) {
    locked_ = lock;
    return DeviceError::None;
}

DeviceError VirtualDrive::closeTray() {
    if (!trayOpen_) return DeviceError::None;
    trayOpen_ = false;
    readyAtMs_ = now() + kSpinUpMs;
    if (disc_) position_ = firstTrackStart(*disc_);
    publish();
    return DeviceError::None;
}

// When the running play reaches a frame: the position is the frames whole milliseconds
// have carried it since the segment began.
std::int64_t VirtualDrive::msUntilPlayed(std::int64_t frame) const {
    const std::int64_t at = msWhenPlayed(segment(), frame);
    return std::max<std::int64_t>(0, at - now());
}

std::optional<PlayAnchor> VirtualDrive::playAnchor() {
    if (!playing()) return std::nullopt;
    return segment();
}

std::optional<std::int64_t> VirtualDrive::msUntilEvent() {
    std::optional<std::int64_t> until;
    if (!trayOpen_ && disc_ && readyAtMs_ && now() < *readyAtMs_) until = *readyAtMs_ - now();
    if (playing()) {
        const std::int64_t frame =
            std::min(playEnd_, nextSubchannelFrame(*disc_, positionFrames()));
        const std::int64_t ms = msUntilPlayed(frame);
        if (!until || ms < *until) until = ms;
    }
    return until;
}

std::optional<std::int64_t> VirtualDrive::msUntilStep() {
    if (!playing()) return std::nullopt;
    const std::optional<std::int64_t> frame = nextStepFrame(*disc_, positionFrames(), playMarks());
    if (!frame || *frame >= playEnd_) return std::nullopt;
    return msUntilPlayed(*frame);
}

std::optional<std::int64_t> VirtualDrive::msUntilFrame(std::int64_t frame) {
    if (!playing() || frame >= playEnd_) return std::nullopt;
    return msUntilPlayed(frame);
}

bool VirtualDrive::insert(Disc disc) {
    if (!trayOpen_) return false;
    disc_ = std::move(disc);
    emphasis_ = preEmphasisSpans(*disc_);
    ++mediaChanges_;
    publish();
    return true;
}

bool VirtualDrive::remove() {
    if (!trayOpen_ || !disc_) return false;
    disc_.reset();
    emphasis_ = nullptr;
    ++mediaChanges_;
    publish();
    return true;
}

// The segment is carried on by the drive's own clock, not settled: this may be called from
// within the sound's answer to what is heard.
void VirtualDrive::setSoundClock(SoundClock* sound) {
    if (sound != sound_ && audio_ == AudioMode::Playing) {
        segmentFrame_ = std::min(framePlayedAt(segment(), now()), playEnd_);
        segmentMs_ = now();
        publish();
    }
    sound_ = sound;
}

}  // namespace tondel::platform
