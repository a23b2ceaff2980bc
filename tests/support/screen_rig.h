// A headless console on a test clock, with a machine and a mouse driver, installed for the
// life of the fixture. Tests script keys and clicks on `frontEnd` and read the screen with
// platform::screenRow / screenText / cellColour.
#pragma once

#include <map>
#include <string>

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

class ScreenRig {
  public:
    explicit ScreenRig(const ScreenRigOptions& options = {})
        : frontEnd(options.rows, options.start), console(frontEnd) {
        console.environment = options.environment;
        if (options.mouse) {
            machine.setInterrupt(0x33, &mouseDriver);
            console.mouse = &mouseDriver;
        }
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

    platform::HeadlessFrontEnd frontEnd;
    platform::Machine machine;
    platform::Console console;
    platform::MouseDriver mouseDriver;
};

}  // namespace tondel::testing
