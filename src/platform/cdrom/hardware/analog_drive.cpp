// The analog hardware drive: the disc and tray from the tray watch, the play from the
// drive's sub-channel, the positions as the virtual drive reports them.
#include "platform/cdrom/hardware/analog_drive.h"

#ifdef TONDEL_HAVE_CDIO

#include <algorithm>
#include <utility>

#include "platform/cdrom/disc/disc_answers.h"
#include "platform/cdrom/disc/disc_title.h"
#include "platform/cdrom/disc/disc_titles.h"
#include "platform/console/wakeups.h"

namespace tondel::platform {
namespace {

// Where the pickup rests: at the first track of the disc, if there is one.
std::int64_t restingFrame(const std::optional<Disc>& disc) {
    // With no disc, or none readable, the pickup rests at frame 0.
    return disc ? firstTrackStart(*disc) : 0;
}

}  // namespace

// The base class is built first and takes a copy of the clock; only then is the clock moved into
// clockMs_.
AnalogDrive::AnalogDrive(CdDevice& device, std::function<std::int64_t()> clockMs)
    : HardwareDrive(device, clockMs), clockMs_(std::move(clockMs)) {
    // follow() sets rest_ only when the watch reports a change, so a disc already in view at the
    // start gets its resting place here.
    rest_ = restingFrame(watch_.view().disc);
}

void AnalogDrive::follow(bool force) {
    if (watch_.look(force)) {
        // A change of tray or disc makes the last play's frames meaningless: its bounds collapse
        // onto the new resting place, and the cached reading goes, so that a question within the
        // same millisecond asks the device again.
        ++mediaChanges_;
        rest_ = restingFrame(watch_.view().disc);
        playStart_ = playEnd_ = rest_;
        forgetReading();
    }
}

// Looks at the tray before it judges. After None, view().disc holds a disc, which the callers rely
// on when they dereference it.
DeviceError AnalogDrive::discReady() {
    follow();
    const DeviceView& view = watch_.view();
    return view.trayOpen || !view.disc ? DeviceError::NotReady : DeviceError::None;
}

// Asks the device at most once per clock value and moves rest_ along as a side effect. A failed
// read is cached like any other, as a default reading.
const SubchannelReading& AnalogDrive::reading() {
    const std::int64_t now = clockMs_();
    if (readAtMs_ && *readAtMs_ == now) return reading_;
    readAtMs_ = now;
    reading_ = device_.subchannel().value_or(SubchannelReading{});
    if (reading_.status == AnalogStatus::Playing || reading_.status == AnalogStatus::Paused) {
        rest_ = reading_.absolute;
    } else if (reading_.status == AnalogStatus::Completed) {
        // A completed play rests at its end, not where it was last seen: one to frame 5000, last
        // read at 4980, reports 5000. For other statuses rest_ stays as it was.
        rest_ = playEnd_;
    }
    return reading_;
}

// A completed play counts as idle, like no play at all.
AudioMode AnalogDrive::mode() {
    if (discReady() != DeviceError::None) return AudioMode::Idle;
    switch (reading().status) {
        case AnalogStatus::Playing: return AudioMode::Playing;
        case AnalogStatus::Paused: return AudioMode::Paused;
        default: return AudioMode::Idle;
    }
}

std::int64_t AnalogDrive::position() {
    // Called for its effect on rest_, which it brings up to date.
    reading();
    return rest_;
}

std::uint32_t AnalogDrive::deviceStatus() {
    // Unlike the other answers this one is given without a ready disc, since an open tray or a
    // missing disc is itself part of the status.
    follow();
    std::uint32_t status = kStatusPlaysAudio | kStatusRedBook;
    if (watch_.view().trayOpen) status |= kStatusDoorOpen;
    if (!device_.locked()) status |= kStatusDoorUnlocked;
    if (!watch_.view().disc) status |= kStatusNoDisc;
    return status;
}

bool AnalogDrive::audioPlaying() {
    return mode() == AudioMode::Playing;
}

DeviceError AnalogDrive::diskInfo(DiskInfo& info) {
    if (const DeviceError error = discReady(); error != DeviceError::None) return error;
    info = diskInfoOf(*watch_.view().disc);
    return DeviceError::None;
}

DeviceError AnalogDrive::trackInfo(int track, TrackInfo& info) {
    if (const DeviceError error = discReady(); error != DeviceError::None) return error;
    const std::optional<TrackInfo> found = trackInfoOf(*watch_.view().disc, track);
    if (!found) return DeviceError::GeneralFailure;
    info = *found;
    return DeviceError::None;
}

DeviceError AnalogDrive::qChannel(QChannelInfo& info) {
    if (const DeviceError error = discReady(); error != DeviceError::None) return error;
    info = qChannelAt(*watch_.view().disc, position());
    return DeviceError::None;
}

DeviceError AnalogDrive::audioStatus(AudioStatusInfo& info) {
    if (const DeviceError error = discReady(); error != DeviceError::None) return error;
    info.paused = mode() == AudioMode::Paused;
    // Both bounds outlive the play, so they are still reported once it has ended.
    info.start = redBookAddress(playStart_);
    info.end = redBookAddress(playEnd_);
    return DeviceError::None;
}

DeviceError AnalogDrive::play(std::int64_t startFrame, std::int64_t count) {
    if (const DeviceError error = discReady(); error != DeviceError::None) return error;
    const Disc& disc = *watch_.view().disc;
    if (count < 0 || startFrame < firstTrackStart(disc) || startFrame >= disc.leadOut) {
        return DeviceError::GeneralFailure;
    }
    // The count is cut at the end of the audio: start 1000 with count 500 and audio ending at 1200
    // plays 1000 to 1200.
    const std::int64_t end = std::min(startFrame + count, audioEndFrom(disc, startFrame));
    // A reading cached in this millisecond describes the play before; kept, it could report the
    // new one as idle or move rest_ off its start.
    forgetReading();
    playStart_ = startFrame;
    playEnd_ = end;
    rest_ = startFrame;
    // Nothing to play, as with a count of 0: a running play still ends, and the request succeeds.
    if (end <= startFrame) {
        device_.stopAnalog();
        return DeviceError::None;
    }
    return device_.playAnalog(startFrame, end) ? DeviceError::None : DeviceError::GeneralFailure;
}

// The first stop pauses, so that a resume can go on; a stop while paused ends the play for good.
// When idle it succeeds without touching the device.
DeviceError AnalogDrive::stopAudio() {
    if (const DeviceError error = discReady(); error != DeviceError::None) return error;
    const AudioMode now = mode();
    forgetReading();
    if (now == AudioMode::Playing) {
        // mode() has just brought rest_ up to date, so this is the pause point: a play of 1000 to
        // 5000 stopped at 3000 is then reported as 3000 to 5000.
        playStart_ = rest_;
        return device_.pauseAnalog() ? DeviceError::None : DeviceError::GeneralFailure;
    }
    if (now == AudioMode::Paused && !device_.stopAnalog()) return DeviceError::GeneralFailure;
    return DeviceError::None;
}

DeviceError AnalogDrive::resumeAudio() {
    if (const DeviceError error = discReady(); error != DeviceError::None) return error;
    if (mode() != AudioMode::Paused) return DeviceError::GeneralFailure;
    // The cached reading still says paused; the next question must see what the resume did.
    forgetReading();
    return device_.resumeAnalog() ? DeviceError::None : DeviceError::GeneralFailure;
}

void AnalogDrive::releaseForEject() {
    // A paused play is stopped too, not only a running one.
    if (mode() != AudioMode::Idle) device_.stopAnalog();
}

DeviceError AnalogDrive::lockDoor(bool lock) {
    return device_.lock(lock) ? DeviceError::None : DeviceError::GeneralFailure;
}

std::int64_t AnalogDrive::msUntilPlayed(std::int64_t frame) {
    const std::int64_t frames = std::max<std::int64_t>(0, frame - position());
    // Rounded up, so that a wait does not end before the frame is reached: 1 frame is 14 ms (13.3
    // rounded up), 75 frames are exactly 1000. A frame already passed gives 0.
    return (frames * 1000 + kFramesPerSecond - 1) / kFramesPerSecond;
}

std::optional<std::int64_t> AnalogDrive::msUntilEvent() {
    if (mode() != AudioMode::Playing) return std::nullopt;
    // Whichever comes first, the end of the play or the next sub-channel change. Mode Playing
    // implies a disc, so the dereference holds.
    const std::int64_t frame =
        std::min(playEnd_, nextSubchannelFrame(*watch_.view().disc, position()));
    return msUntilPlayed(frame);
}

std::optional<std::int64_t> AnalogDrive::msUntilStep() {
    if (mode() != AudioMode::Playing) return std::nullopt;
    const std::optional<std::int64_t> frame =
        nextStepFrame(*watch_.view().disc, position(), playMarks());
    // A step at or past the end is never reached; msUntilEvent() covers the end itself.
    if (!frame || *frame >= playEnd_) return std::nullopt;
    return msUntilPlayed(*frame);
}

std::optional<std::int64_t> AnalogDrive::msUntilFrame(std::int64_t frame) {
    // The play stops before it gets to such a frame, so there is no time to give.
    if (mode() != AudioMode::Playing || frame >= playEnd_) return std::nullopt;
    return msUntilPlayed(frame);
}

std::optional<PlayAnchor> AnalogDrive::playAnchor() {
    if (mode() != AudioMode::Playing) return std::nullopt;
    // The braces evaluate left to right: the position is read first, then the clock it is paired
    // with.
    return PlayAnchor{position(), clockMs_(), playEnd_};
}

PanelStatus AnalogDrive::panelStatus() {
    follow();
    PanelStatus status;
    const DeviceView& view = watch_.view();
    status.trayOpen = view.trayOpen;
    status.locked = device_.locked();
    status.ready = discReady() == DeviceError::None;
    status.audio = mode();
    status.position = position();
    if (view.disc) {
        status.disc = view.disc->name;
        // Needs the position set above, since the track is looked up from it.
        status.track = locate(*view.disc, status.position).track;
        nameTracks(status, *view.disc, titlesFor(*view.disc, nullptr));
    }
    return status;
}

}  // namespace tondel::platform

#endif
