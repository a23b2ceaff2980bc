// Module SNDBLAST: finds the Sound Blaster from the BLASTER setting and moves the master and
// CD volumes between its mixer chip (register select at base + 4, data at base + 5;
// registers 22h and 28h, left level in the high nibble) and a MixerLevels record.
#include <string_view>

#include "platform/console/console.h"
#include "platform/machine/machine.h"
#include "platform/trace.h"
#include "windows/windows.h"

namespace tondel {
namespace {

constexpr int kMasterRegister = 0x22;
constexpr int kCdRegister = 0x28;

// The three characters that hold the base port: those after the first upper-case "A", or
// the first three of the setting when it has none.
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

bool acceptedBasePort(int basePort) {
    return basePort == 220 || basePort == 240 || basePort == 260 || basePort == 280;
}

// The port address behind the base port, computed afresh at every access: the hundreds and
// tens digits read as hexadecimal digits, the units dropped (220 is 220h).
long mixerPort(int basePort) {
    return (basePort / 100) * 256 + ((basePort % 100) / 10) * 16;
}

int readRegister(long port, int index) {
    FT_OUTP(port + 4, index);
    return FT_INP(port + 5);
}

void writeRegister(long port, int index, int value) {
    FT_OUTP(port + 4, index);
    FT_OUTP(port + 5, value);
}

}  // namespace

// The module's entry procedure; it has nothing to do.
void SNDBLAST() {
    PROC();
}

bool ISSBINST(int& basePort) {
    PROC();
    const int named = leadingNumber(portField(GETENV("BLASTER")));
    basePort = acceptedBasePort(named) ? named : 0;
    return basePort != 0;
}

MixerLevels GETSBVOL(int basePort) {
    PROC();
    const long port = mixerPort(basePort);
    MixerLevels levels;
    const int master = readRegister(port, kMasterRegister);
    levels.masterLeft = master / 16;
    levels.masterRight = master % 16;
    const int cd = readRegister(port, kCdRegister);
    levels.cdLeft = cd / 16;
    levels.cdRight = cd % 16;
    return levels;
}

void SETSBVOL(int basePort, const MixerLevels& levels) {
    PROC();
    const long port = mixerPort(basePort);
    writeRegister(port, kMasterRegister, levels.masterLeft * 16 + levels.masterRight);
    writeRegister(port, kCdRegister, levels.cdLeft * 16 + levels.cdRight);
}

}  // namespace tondel
