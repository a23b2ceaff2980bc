// The --version line. The sound outputs are asked whether they are built in, rather than
// listed from the build's settings, so the line says what the program can really open.
#include "platform/version.h"

#include "platform/audio/output/sound_outputs.h"
#include "platform/cdrom/disc/disc_ids.h"
#include "platform/cdrom/hardware/hardware_cdrom.h"
#include "platform/cdrom/image/disc_image.h"
#include "platform/drive/bus_player.h"
#include "platform/lookup/http_get.h"

namespace tondel::platform {
namespace {

std::string soundBackEnds() {
    std::string names;
    for (const SoundOutputKind& kind : soundOutputKinds()) {
        if (!builtIn(kind)) continue;
        if (!names.empty()) names += ' ';
        names += kind.name;
    }
    return names;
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
           "; images: " + imageKindList() + (discIdsBuiltIn() ? "; disc IDs" : "") +
           (httpBuiltIn() ? "; title look-ups" : "") +
           (busPlayerBuiltIn() ? "; media controls" : "") +
           (hardwareDrivesBuiltIn() ? "; CD drives" : "") + ")";
}

}  // namespace tondel::platform
