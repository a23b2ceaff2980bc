// The tray watch of the hardware drives.
#include "platform/cdrom/hardware_drive.h"

#ifdef TONDEL_HAVE_CDIO

#include <algorithm>
#include <utility>

namespace tondel::platform {

TrayWatch::TrayWatch(CdDevice& device, std::function<std::int64_t()> clockMs)
    : device_(device), clockMs_(std::move(clockMs)) {
    device_.mediaChanged();  // a change from before we came is no change to us
    look(true);
}

// An empty answer means nothing to report: the last look is less than kWatchMs old, or tray and
// disc are as before. `force` skips only the time check.
std::optional<DeviceView> TrayWatch::look(bool force, bool changed) {
    const std::int64_t now = clockMs_();
    if (!force && !changed && lookedAtMs_ && now - *lookedAtMs_ < kWatchMs) return std::nullopt;
    lookedAtMs_ = now;
    const TrayState tray = device_.tray();
    // The device is asked first, so that a set `changed` does not short-circuit the call away.
    const bool swapped = device_.mediaChanged() || changed;
    const bool open = tray == TrayState::Open;
    const bool ready = tray == TrayState::Ready;
    // With a disc ready before and after, only a swap leads to a fresh readDisc().
    if (open == view_.trayOpen && ready == sawDisc_ && !(ready && swapped)) return std::nullopt;
    view_.trayOpen = open;
    sawDisc_ = ready;
    view_.disc = ready ? device_.readDisc() : std::nullopt;
    return view_;
}

std::int64_t cappedDelay(std::optional<std::int64_t> ms) {
    return ms ? std::min(*ms, kDevicePollMs) : kDevicePollMs;
}

}  // namespace tondel::platform

#endif
