#include "app/machine_assembly.h"

#include <utility>

namespace tondel::app {
namespace {

using namespace platform;

// The mixer chip lives where the drive lives: in the drive's process, its levels outlast
// the player, which then only forwards the chip's ports.
void attachMixer(AssembledMachine& parts, const std::string& blaster) {
    const auto port = blasterPort(blaster);
    if (!port) return;
    if (ForwardedMixer* forwarded = parts.cdrom->forwardedMixer()) {
        parts.machine.attachPorts(static_cast<std::uint16_t>(*port + 4), 2,
                                  &forwarded->ports(*port));
    } else {
        parts.mixer = std::make_unique<MixerChip>(*port);
        parts.mixer->attach(parts.machine);
    }
}

}  // namespace

AssembledMachine::~AssembledMachine() {
    machine.detachPorts(mixer.get());
}

Done assembleMachine(AssembledMachine& parts, const MachineSettings& settings) {
    Result<std::unique_ptr<Cdrom>> cdrom = makeCdrom(settings.cdrom, settings.cd);
    if (!cdrom) return cdrom.failure();
    parts.cdrom = *std::move(cdrom);
    if (InterruptHandler* extension = parts.cdrom->extension()) {
        parts.machine.setInterrupt(0x2F, extension);
    }
    attachMixer(parts, settings.blaster);
    // A drive in its own process opens its output itself. An explicit --audio that cannot
    // play here ends the program with its reason, before the screen is taken.
    if (settings.audio && parts.cdrom->playState() != nullptr) {
        const Done made =
            makeDriveSound(parts.sound, *parts.cdrom, parts.mixer.get(), *settings.audio,
                           settings.cd.deemphasis, NamedOutput::OpenAtOnce);
        if (!made) return made;
    }
    if (settings.mouse) parts.machine.setInterrupt(0x33, &parts.mouse);
    parts.mouseInstalled = settings.mouse;
    return {};
}

void connectConsole(AssembledMachine& parts, Console& console) {
    console.mouse = parts.mouseInstalled ? &parts.mouse : nullptr;
}

}  // namespace tondel::app
