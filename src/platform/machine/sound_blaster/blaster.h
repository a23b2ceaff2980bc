// The BLASTER setting as the machine reads it to place its mixer chip where the program will
// look: the card's base port is written as three hexadecimal digits after "A" ("A220 I5 D1
// T4"), read here as a decimal number, and only 220, 240, 260 and 280 are taken.
#pragma once

#include "platform/internal.h"

#include <cstdint>
#include <string_view>

namespace tondel::platform {

// The base port the setting names, as the decimal number written after the first upper-case
// "A" (the first three characters when there is none): 220, 240, 260 or 280, else 0.
int blasterBasePort(std::string_view setting);

// The I/O address a base port number stands for: its hundreds and tens digits read as
// hexadecimal digits, the units dropped (220 is 220h).
std::uint16_t basePortAddress(int basePort);

}  // namespace tondel::platform
