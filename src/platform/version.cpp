// The --version line. The sound back ends are asked whether they are built in, rather than
// listed from the build's settings, so the line says what the program can really open.
#include "platform/version.h"

#include "platform/cdrom/disc_image.h"
#include "platform/cdrom/hardware_cdrom.h"
#include "platform/drive_process/bus_player.h"
#include "platform/sound/sound_outputs.h"

namespace tondel::platform {
namespace {

std::string soundBackEnds() {
    std::string names;
    if (makePulseOutput() != nullptr) names += "pulse ";
    if (makeAlsaOutput() != nullptr) names += "alsa ";
    return names + "file none";
}

std::string imageKindList() {
    std::string names;
    for (std::string_view kind : imageKinds()) {
        if (!names.empty()) names += ' ';
        names += kind;
    }
    return names;
}

}  // namespace

std::string versionLine(std::string_view program, std::string_view version) {
    return std::string(program) + " " + std::string(version) + " (sound: " + soundBackEnds() +
           "; images: " + imageKindList() + (busPlayerBuiltIn() ? "; media controls" : "") +
           (hardwareDrivesBuiltIn() ? "; CD drives" : "") + ")";
}

}  // namespace tondel::platform
