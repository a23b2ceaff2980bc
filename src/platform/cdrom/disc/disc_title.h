// The terminal window's title for what the drive holds: "Tondel — 3. Song — Artist" from
// an image's sheet, or nothing for a disc whose sheet names nothing.
#pragma once

#include "platform/internal.h"

#include <string>

#include "platform/cdrom/disc/disc.h"
#include "platform/cdrom/front_panel.h"

namespace tondel::platform {

// Empty: the terminal's own title stays.
std::string discWindowTitle(const PanelStatus& status);

// The disc's title and performer in the status, and those of the status's track.
void showDiscTexts(const Disc& disc, PanelStatus& status);

}  // namespace tondel::platform
