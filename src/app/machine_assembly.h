// The machine the player runs on, assembled in one place for the player's main() and the
// test rigs: memory and ports, the CD extension on 2Fh with the drive the --cdrom value
// names, the mixer chip at the port BLASTER names (or the drive process's, forwarded), the
// drive's sound where the drive plays in this process, and the mouse driver on 33h. The
// console is the caller's, as each has a front end of its own; connectConsole joins them.
#pragma once

#include "platform/internal.h"

#include <memory>
#include <optional>
#include <string>

#include "platform/audio/output/sound_outputs.h"
#include "platform/cdrom/cdrom.h"
#include "platform/cdrom/drive_sound.h"
#include "platform/console/console_state.h"
#include "platform/machine/machine_state.h"
#include "platform/machine/sound_blaster/mixer_chip.h"
#include "platform/mouse/mouse_driver.h"
#include "platform/result.h"

namespace tondel::app {

struct MachineSettings {
    std::string cdrom = "builtin";  // the --cdrom value
    platform::CdromSettings cd;     // what its back end is made with
    std::string blaster;            // BLASTER's value; empty: unset, no mixer chip
    bool mouse = true;              // the mouse driver on 33h
    // Where the drive's sound goes while the drive plays in this process; none: no sound at
    // all, and the drive keeps time by its clock.
    std::optional<platform::AudioSetting> audio;
};

struct AssembledMachine {
    AssembledMachine() = default;
    ~AssembledMachine();
    AssembledMachine(const AssembledMachine&) = delete;
    AssembledMachine& operator=(const AssembledMachine&) = delete;

    // Declared in the order they are built in: each refers only to those before it.
    platform::Machine machine;
    std::unique_ptr<platform::Cdrom> cdrom;
    std::unique_ptr<platform::MixerChip> mixer;  // none: no BLASTER, or the drive's process
    std::optional<platform::DriveSound> sound;
    platform::MouseDriver mouse;
    bool mouseInstalled = false;
};

// Builds `parts` as the settings say, or gives a one-line reason when the CD set-up cannot
// be made or an explicit --audio output cannot open.
platform::Done assembleMachine(AssembledMachine& parts, const MachineSettings& settings);

// The console's mouse reports go to the machine's mouse driver, where one is installed.
void connectConsole(AssembledMachine& parts, platform::Console& console);

}  // namespace tondel::app
