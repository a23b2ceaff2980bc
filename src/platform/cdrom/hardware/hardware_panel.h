// The front panel of a hardware drive: eject and close go to the device; a disc goes in and
// out by hand, so insert and remove are refused with what to do instead.
#pragma once

#include "platform/internal.h"

#include <optional>

#include "platform/cdrom/front_panel.h"
#include "platform/cdrom/hardware/hardware_drive.h"

namespace tondel::platform {

class HardwarePanel final : public FrontPanel {
  public:
    explicit HardwarePanel(HardwareDrive& drive) : drive_(drive) {}

    PanelResult eject() override;
    PanelResult close() override;
    PanelResult insert(std::string_view disc) override;
    PanelResult remove() override;
    PanelStatus status() override { return drive_.panelStatus(); }
    // A copy, since the drive's codes arrive meanwhile; valid until the next call.
    const Disc* heldDisc() override {
        held_ = drive_.heldDisc();
        return held_ ? &*held_ : nullptr;
    }

  private:
    HardwareDrive& drive_;
    std::optional<Disc> held_;
};

}  // namespace tondel::platform
