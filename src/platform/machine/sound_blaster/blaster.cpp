// Reading of the BLASTER setting's base-port entry ("A220") by the machine, which puts its
// mixer chip where the program's own reading of the setting will look for it.
#include "platform/machine/sound_blaster/blaster.h"

namespace tondel::platform {
namespace {

// The three characters that hold the port: those after the first "A", or the first three.
std::string_view portField(std::string_view setting) {
    const std::size_t at = setting.find('A');
    const std::string_view rest = at == std::string_view::npos ? setting : setting.substr(at + 1);
    return rest.substr(0, 3);
}

// The decimal number at the start of the field; the first non-digit ends it.
int leadingNumber(std::string_view field) {
    int number = 0;
    for (const char c : field) {
        if (c < '0' || c > '9') break;
        number = number * 10 + (c - '0');
    }
    return number;
}

bool accepted(int basePort) {
    return basePort == 220 || basePort == 240 || basePort == 260 || basePort == 280;
}

}  // namespace

int blasterBasePort(std::string_view setting) {
    const int basePort = leadingNumber(portField(setting));
    return accepted(basePort) ? basePort : 0;
}

std::uint16_t basePortAddress(int basePort) {
    return static_cast<std::uint16_t>((basePort / 100) * 256 + ((basePort % 100) / 10) * 16);
}

}  // namespace tondel::platform
