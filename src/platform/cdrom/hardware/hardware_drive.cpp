// The tray watch of the hardware drives.
#include "platform/cdrom/hardware/hardware_drive.h"

#ifdef TONDEL_HAVE_CDIO

#include <algorithm>
#include <utility>

namespace tondel::platform {

TrayWatch::TrayWatch(CdDevice& device, std::function<std::int64_t()> clockMs)
    : device_(device), clockMs_(std::move(clockMs)), codes_(device) {
    device_.mediaChanged();  // a change from before we came is no change to us
    look(true);
}

void TrayWatch::takeCodes() {
    if (std::optional<DiscCodes> codes = codes_.take(); codes && view_.disc) {
        applyCodes(*codes, *view_.disc);
    }
}

namespace {

bool sameToc(const std::optional<Disc>& a, const std::optional<Disc>& b) {
    if (!a || !b) return !a && !b;
    const auto sameTrack = [](const DiscTrack& x, const DiscTrack& y) {
        return x.start == y.start && x.data == y.data;
    };
    return a->firstTrack == b->firstTrack && a->leadOut == b->leadOut &&
           std::ranges::equal(a->tracks, b->tracks, sameTrack);
}

}  // namespace

DeviceError HardwareDrive::eject() {
    if (!device_.mayEject()) return DeviceError::GeneralFailure;
    releaseForEject();
    const bool ejected = device_.eject();
    follow(true);
    if (!ejected) ejectRefused();
    return ejected ? DeviceError::None : DeviceError::GeneralFailure;
}

DeviceError HardwareDrive::closeTray() {
    follow(true);
    if (!watch_.view().trayOpen) return DeviceError::None;
    if (!device_.closeTray()) return DeviceError::GeneralFailure;
    follow(true);
    return DeviceError::None;
}

std::optional<DeviceView> TrayWatch::look(bool force, bool changed) {
    takeCodes();
    const std::int64_t now = clockMs_();
    if (!force && !changed && lookedAtMs_ && now - *lookedAtMs_ < kWatchMs) return std::nullopt;
    lookedAtMs_ = now;
    const TrayState tray = device_.tray();
    const bool mediaChanged = device_.mediaChanged();
    const bool open = tray == TrayState::Open;
    const bool ready = tray == TrayState::Ready;
    const bool sameTray = open == view_.trayOpen && ready == sawDisc_;
    if (sameTray && !(ready && (mediaChanged || changed))) return std::nullopt;
    std::optional<Disc> disc = ready ? device_.readDisc() : std::nullopt;
    // Only the reader has stopped, on the disc the device still holds: that disc does not
    // read, and stays in (silent) rather than being loaded again and again.
    if (sameTray && !mediaChanged && sameToc(disc, view_.disc)) return std::nullopt;
    view_.trayOpen = open;
    sawDisc_ = ready;
    view_.disc = std::move(disc);
    codes_.start(view_.disc);
    return view_;
}

}  // namespace tondel::platform

#endif
