// The hardware drive's panel.
#include "platform/cdrom/hardware/hardware_panel.h"

namespace tondel::platform {
namespace {

constexpr const char* kByHand =
    "a hardware drive's disc goes in by hand (tondel-drive eject, change it, tondel-drive close)";

}  // namespace

PanelResult HardwarePanel::eject() {
    // The error code itself is dropped: the panel answers with the text the device keeps for its
    // last error.
    if (drive_.eject() != DeviceError::None) return Failure{drive_.refusal()};
    return PanelResult{};
}

PanelResult HardwarePanel::close() {
    // A tray already shut counts as success, since closeTray() then returns None without moving
    // anything.
    if (drive_.closeTray() != DeviceError::None) return Failure{drive_.refusal()};
    return PanelResult{};
}

PanelResult HardwarePanel::insert(std::string_view) {
    return Failure{kByHand};
}

PanelResult HardwarePanel::remove() {
    return Failure{kByHand};
}

}  // namespace tondel::platform
