// A headless console on a test clock, with a machine and a mouse driver, installed for the
// life of the fixture. Tests script keys and clicks on `frontEnd` and read the screen with
// platform::screenRow / screenText / cellColour.
#pragma once

#include <map>
#include <stdexcept>
#include <string>

#include "app/machine_assembly.h"
#include "platform/console/console_state.h"
#include "platform/console/headless.h"
#include "platform/machine/machine_state.h"
#include "platform/mouse/mouse_driver.h"

namespace tondel::testing {

struct ScreenRigOptions {
    int rows = 25;
    bool mouse = true;
    std::map<std::string, std::string> environment;
    platform::WallTime start = {2026, 12, 22, 12 * 3600 * 1000};  // the clock's start
};

// The machine as the player assembles it; a screen alone has no CD extension and no mixer
// chip, and the rigs play no sound.
inline app::MachineSettings screenMachine() {
    app::MachineSettings settings;
    settings.cdrom = "none";
    return settings;
}

class ScreenRig {
  public:
    explicit ScreenRig(const ScreenRigOptions& options = {},
                       app::MachineSettings settings = screenMachine())
        : frontEnd(options.rows, options.start), console(frontEnd) {
        if (!settings.cd.clockMs) settings.cd.clockMs = [this] { return frontEnd.monotonicMs(); };
        settings.mouse = options.mouse;
        const platform::Done assembled = app::assembleMachine(parts_, settings);
        if (!assembled) throw std::runtime_error(assembled.error());
        console.environment = options.environment;
        app::connectConsole(parts_, console);
        platform::installMachine(&machine);
        platform::installConsole(&console);
    }
    ~ScreenRig() {
        platform::installConsole(nullptr);
        platform::installMachine(nullptr);
    }
    ScreenRig(const ScreenRig&) = delete;
    ScreenRig& operator=(const ScreenRig&) = delete;

    void setEnv(const std::string& name, const std::string& value) {
        (*console.environment)[name] = value;
    }
    std::string row(int r) const { return platform::screenRow(r); }
    std::int64_t now() { return frontEnd.monotonicMs(); }
    app::AssembledMachine& assembled() { return parts_; }

    platform::HeadlessFrontEnd frontEnd;

  private:
    app::AssembledMachine parts_;  // before the console and the names into it below

  public:
    platform::Machine& machine = parts_.machine;
    platform::Console console;
    platform::MouseDriver& mouseDriver = parts_.mouse;
};

}  // namespace tondel::testing
