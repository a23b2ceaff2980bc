// Colour strings ("N/W", "GR+/W", "R+*/N"; pairs separated by commas) to attribute bytes:
// foreground bits 0-3, background bits 4-6, blink bit 7.
#pragma once

#include "platform/internal.h"

#include <cstdint>
#include <string_view>

namespace tondel::platform {

// The attribute of the first pair of a colour string; case and blanks are ignored.
// Parsed once per distinct string and cached.
std::uint8_t colourAttribute(std::string_view colours);

// The attribute as a colour string, e.g. 0x1E -> "GR+/B", 0x8A -> "G+*/N".
std::string_view attributeName(std::uint8_t attribute);

}  // namespace tondel::platform
