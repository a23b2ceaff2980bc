// A drive's table of contents as a disc record: what the look-up needs of a disc (its
// tracks' starts and kinds, its lead-out), asked through the Drive interface, so that the
// virtual drive and a hardware drive are looked up alike.
#pragma once

#include "platform/internal.h"

#include <optional>

#include "platform/cdrom/disc/disc.h"
#include "platform/cdrom/drive.h"

namespace tondel::platform {

// nullopt while the drive has no disc it can read (no disc, tray open, spinning up).
std::optional<Disc> driveTocDisc(Drive& drive);

}  // namespace tondel::platform
