// Module SNDBLAST: finds the Sound Blaster from the BLASTER setting and moves the master and
// CD volumes between its mixer chip (register select at base + 4, data at base + 5;
// registers 22h and 28h, left level in the high nibble) and a MixerLevels record.
#include "platform/console/console.h"
#include "platform/machine/machine.h"
#include "platform/sound/blaster.h"
#include "platform/trace.h"
#include "windows/windows.h"

namespace tondel {
namespace {

constexpr int kMasterRegister = 0x22;
constexpr int kCdRegister = 0x28;

// The port address behind the base port, computed afresh at every access.
long mixerPort(int basePort) {
    return platform::basePortAddress(basePort);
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
    PROC("SNDBLAST");
}

bool ISSBINST(int& basePort) {
    PROC("ISSBINST");
    basePort = platform::blasterBasePort(GETENV("BLASTER"));
    return basePort != 0;
}

MixerLevels GETSBVOL(int basePort) {
    PROC("GETSBVOL");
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
    PROC("SETSBVOL");
    const long port = mixerPort(basePort);
    writeRegister(port, kMasterRegister, levels.masterLeft * 16 + levels.masterRight);
    writeRegister(port, kCdRegister, levels.cdLeft * 16 + levels.cdRight);
}

}  // namespace tondel
