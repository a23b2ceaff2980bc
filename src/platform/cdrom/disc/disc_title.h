// The terminal window's title for what the drive holds: "Tondel — 3. Song — Artist" from
// an image's sheet, or nothing for a disc whose sheet names nothing.
#pragma once

#include "platform/internal.h"

#include <string>

#include "platform/cdrom/front_panel.h"

namespace tondel::platform {

// Empty: the terminal's own title stays.
std::string discWindowTitle(const PanelStatus& status);
// What the title names after "Tondel — ": "3. Song — Artist", or the disc's title and
// performer; empty when nothing is named.
std::string nowNamed(const PanelStatus& status);

}  // namespace tondel::platform
