#include "app/machine_assembly.h"

#include <utility>

#include "platform/audio/output/sound_lookup.h"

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

bool assembleMachine(AssembledMachine& parts, const MachineSettings& settings, std::string& error) {
    Result<std::unique_ptr<Cdrom>> cdrom = makeCdrom(settings.cdrom, settings.cd);
    if (!cdrom) {
        error = cdrom.error();
        return false;
    }
    parts.cdrom = std::move(*cdrom);
    // A drive in its own process opens its output itself.
    const bool playsHere = settings.audio && parts.cdrom->playState() != nullptr;
    // An explicit --audio that cannot play ends the program with its reason, before the
    // screen is taken. Auto, which falls back to no sound and never fails, is looked for
    // beside the start rather than before the first frame.
    std::unique_ptr<SoundOutput> output;
    std::unique_ptr<SoundLookup> lookup;
    if (playsHere && settings.audio->output != kAutoAudio) {
        output = openSoundOutput(*settings.audio, error);
        if (!output) return false;
    } else if (playsHere) {
        lookup = std::make_unique<SoundLookup>(*settings.audio);
    }
    if (InterruptHandler* extension = parts.cdrom->extension()) {
        parts.machine.setInterrupt(0x2F, extension);
    }
    attachMixer(parts, settings.blaster);
    if (lookup) {
        parts.sound.emplace(*parts.cdrom, parts.mixer.get(), std::move(lookup),
                            settings.cd.deemphasis);
    } else if (output) {
        parts.sound.emplace(*parts.cdrom, parts.mixer.get(), std::move(output),
                            settings.cd.deemphasis);
    }
    if (settings.mouse) parts.machine.setInterrupt(0x33, &parts.mouse);
    parts.mouseInstalled = settings.mouse;
    return true;
}

void connectConsole(AssembledMachine& parts, Console& console) {
    console.mouse = parts.mouseInstalled ? &parts.mouse : nullptr;
}

}  // namespace tondel::app
