// The digital hardware drive. A change at the device is played on the virtual drive as a
// person would make it: the tray opens (the play stops), the disc comes out, the new one goes
// in and the tray closes, so the player sees the disc spin up and reads its TOC again.
#include "platform/cdrom/hardware/digital_drive.h"

#ifdef TONDEL_HAVE_CDIO

#include <algorithm>
#include <utility>

#include "platform/cdrom/virtual/virtual_drive_panel.h"

namespace tondel::platform {

DigitalDrive::DigitalDrive(CdDevice& device, VirtualDrive::Clock clockMs,
                           DeviceReaderOpener openReader)
    : HardwareDrive(device, clockMs),
      openReader_(std::move(openReader)),
      virtual_(clockMs, withAudio(watch_.view())) {
    if (watch_.view().trayOpen) virtual_.eject();
}

DigitalDrive::~DigitalDrive() {
    letGoOfAudio();
}

// The disc the view shows, with a fresh reader for its sectors.
std::optional<Disc> DigitalDrive::withAudio(const DeviceView& view) {
    if (!view.disc) return std::nullopt;
    Disc disc = *view.disc;
    // A disc of data tracks alone has nothing to play, and nothing to say about it.
    const bool audio = std::ranges::any_of(disc.tracks, [](const DiscTrack& t) { return !t.data; });
    readerError_.clear();
    audio_ = std::make_shared<DeviceAudio>(audio ? openReader() : nullptr);
    readerStopped_ = false;
    disc.audio = audio_;
    return disc;
}

std::unique_ptr<DeviceReader> DigitalDrive::openReader() {
    readerError_.clear();
    if (!openReader_) return nullptr;
    auto reader = openReader_();
    if (!reader) {
        readerError_ = reader.error();
        return nullptr;
    }
    return *std::move(reader);
}

// A reader that met another disc, or none, reads nothing more. Where the device still holds
// the disc it had (the same one put back, say), a new play reads it with a fresh reader.
void DigitalDrive::readAfresh() {
    if (!readerStopped_ || !audio_) return;
    audio_->replace(openReader());
    readerStopped_ = false;
}

void DigitalDrive::letGoOfAudio() {
    if (audio_) audio_->release();
    audio_.reset();
}

void DigitalDrive::follow(bool force) {
    // The reader's word counts once: a disc it cannot read at all stays in, silent.
    const bool swapped = audio_ && !readerStopped_ && audio_->discChanged();
    if (swapped) readerStopped_ = true;
    if (std::optional<DeviceView> view = watch_.look(force, swapped)) load(*view);
}

void DigitalDrive::load(const DeviceView& view) {
    const bool locked = virtual_.locked();
    virtual_.lockDoor(false);
    virtual_.eject();
    virtual_.remove();
    letGoOfAudio();
    if (std::optional<Disc> disc = withAudio(view)) virtual_.insert(std::move(*disc));
    if (!view.trayOpen) virtual_.closeTray();
    virtual_.lockDoor(locked);
}

std::uint32_t DigitalDrive::deviceStatus() {
    follow();
    return virtual_.deviceStatus();
}

bool DigitalDrive::audioPlaying() {
    follow();
    return virtual_.audioPlaying();
}

DeviceError DigitalDrive::diskInfo(DiskInfo& info) {
    follow();
    return virtual_.diskInfo(info);
}

DeviceError DigitalDrive::trackInfo(int track, TrackInfo& info) {
    follow();
    return virtual_.trackInfo(track, info);
}

DeviceError DigitalDrive::qChannel(QChannelInfo& info) {
    follow();
    return virtual_.qChannel(info);
}

DeviceError DigitalDrive::audioStatus(AudioStatusInfo& info) {
    follow();
    return virtual_.audioStatus(info);
}

DeviceError DigitalDrive::play(std::int64_t startFrame, std::int64_t count) {
    follow();
    readAfresh();
    return virtual_.play(startFrame, count);
}

DeviceError DigitalDrive::stopAudio() {
    follow();
    return virtual_.stopAudio();
}

DeviceError DigitalDrive::resumeAudio() {
    follow();
    readAfresh();
    return virtual_.resumeAudio();
}

void DigitalDrive::ejectRefused() {
    if (audio_ == nullptr) load(watch_.view());
}

DeviceError DigitalDrive::lockDoor(bool lock) {
    if (!device_.lock(lock)) return DeviceError::GeneralFailure;
    return virtual_.lockDoor(lock);
}

std::optional<std::int64_t> DigitalDrive::msUntilEvent() {
    follow();
    return virtual_.msUntilEvent();
}

std::optional<std::int64_t> DigitalDrive::msUntilStep() {
    follow();
    return virtual_.msUntilStep();
}

std::optional<std::int64_t> DigitalDrive::msUntilFrame(std::int64_t frame) {
    follow();
    return virtual_.msUntilFrame(frame);
}

std::optional<PlayAnchor> DigitalDrive::playAnchor() {
    follow();
    return virtual_.playAnchor();
}

PanelStatus DigitalDrive::panelStatus() {
    follow();
    PanelStatus status = panelStatusOf(virtual_);
    status.silentWhy = silentWhy();
    return status;
}

}  // namespace tondel::platform

#endif
