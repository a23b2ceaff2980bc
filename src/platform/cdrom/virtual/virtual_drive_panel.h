// The front panel of the virtual drive: its buttons pressed on the drive's state machine,
// with a reason in words for a press the drive refuses.
#pragma once

#include "platform/internal.h"

#include "platform/cdrom/front_panel.h"
#include "platform/cdrom/virtual/virtual_drive.h"

namespace tondel::platform {

class VirtualDrivePanel final : public FrontPanel {
  public:
    explicit VirtualDrivePanel(VirtualDrive& drive) : drive_(drive) {}

    PanelResult eject() override;
    PanelResult close() override;
    PanelResult insert(std::string_view disc) override;
    PanelResult remove() override;
    PanelStatus status() override;
    const Disc* heldDisc() override { return drive_.disc(); }

  private:
    VirtualDrive& drive_;
};

// What the virtual drive shows on a front panel: also what a drive built on it shows.
PanelStatus panelStatusOf(VirtualDrive& drive);

}  // namespace tondel::platform
