// The sixteen colours of the CGA text palette as SGR parameters (ECMA-48 SGR 30-37, 40-47,
// 90-97, and xterm's 256-colour forms 38;5;n and 48;5;n).
#pragma once

#include "platform/internal.h"

#include <string>
#include <string_view>

namespace tondel::platform {

enum class ColourDepth {
    Ansi16,      // the terminal's own sixteen colours
    Indexed256,  // the xterm 256-colour palette, where the CGA colours are matched exactly
};

// What the terminal offers, judged from COLORTERM and TERM (either may be empty).
ColourDepth colourDepthFor(std::string_view colorterm, std::string_view term);

// The xterm palette entry nearest to a CGA colour (0-15, CGA order: bit 0 blue, bit 1
// green, bit 2 red, bit 3 bright).
int paletteIndex(int cgaColour);

// SGR parameters selecting a CGA colour as foreground (0-15) or background (0-7).
std::string foregroundParameters(ColourDepth depth, int cgaColour);
std::string backgroundParameters(ColourDepth depth, int cgaColour);

}  // namespace tondel::platform
