// The hardware drive's panel.
#include "platform/cdrom/hardware/hardware_panel.h"

namespace tondel::platform {
namespace {

constexpr const char* kByHand =
    "a hardware drive's disc goes in by hand (tondel-drive eject, change it, tondel-drive close)";

}  // namespace

PanelResult HardwarePanel::eject() {
    if (drive_.eject() != DeviceError::None) return PanelResult{false, drive_.refusal()};
    return PanelResult{true, ""};
}

PanelResult HardwarePanel::close() {
    if (drive_.closeTray() != DeviceError::None) return PanelResult{false, drive_.refusal()};
    return PanelResult{true, ""};
}

PanelResult HardwarePanel::insert(std::string_view) {
    return PanelResult{false, kByHand};
}

PanelResult HardwarePanel::remove() {
    return PanelResult{false, kByHand};
}

}  // namespace tondel::platform
