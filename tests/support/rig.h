// The whole machine for scenario tests: the headless console on the test clock, the mouse
// driver, the CD extension with the virtual drive holding a chosen disc, the mixer chip at
// the port BLASTER names, and the program's records, with the main loop run pass by pass.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>

#include "app/machine_assembly.h"
#include "buttons/buttons.h"
#include "platform/cdrom/cdrom.h"
#include "platform/machine/sound_blaster/mixer_chip.h"
#include "player/player.h"
#include "support/screen_rig.h"

namespace tondel::testing {

struct RigOptions {
    int rows = 25;
    bool mouse = true;
    std::string cdrom = "builtin";  // a --cdrom value: the in-process drive
    std::string disc = "demo";
    std::string blaster;                                          // empty: BLASTER unset
    platform::WallTime start = {2026, 12, 22, 12 * 3600 * 1000};  // the clock's start
};

class Rig : public ScreenRig {
  public:
    explicit Rig(const RigOptions& options = {})
        : ScreenRig(screenOptions(options), machineSettings(options)) {}

    // The drive's own buttons, pressed behind the player's back.
    platform::FrontPanel* panel() { return cdrom->frontPanel(); }

    // mainStart, with the module-wide values as at program start.
    void start() {
        TimerStart() = 0;
        MixerBasePort() = 0;
        mainStart(records);
    }
    // One pass of the main loop; false once the Exit command has ended it.
    bool pass() {
        if (exited) return false;
        exited = mainPass(records);
        if (exited) mainStop(records);
        return !exited;
    }
    // Passes until the clock has advanced by ms (or the program has exited).
    void runFor(std::int64_t ms) {
        const std::int64_t end = now() + ms;
        while (now() < end && pass()) {
        }
    }
    // Passes until the condition holds; false when maxMs went by first.
    bool runUntil(const std::function<bool()>& condition, std::int64_t maxMs = 30'000) {
        const std::int64_t end = now() + maxMs;
        while (!condition()) {
            if (now() >= end || !pass()) return condition();
        }
        return true;
    }

    std::unique_ptr<platform::Cdrom>& cdrom = assembled().cdrom;
    std::unique_ptr<platform::MixerChip>& mixer = assembled().mixer;
    MainRecords records;
    bool exited = false;

  private:
    static app::MachineSettings machineSettings(const RigOptions& options) {
        app::MachineSettings settings;
        settings.cdrom = options.cdrom;
        settings.cd.disc = options.disc;
        settings.blaster = options.blaster;
        return settings;
    }
    static ScreenRigOptions screenOptions(const RigOptions& options) {
        ScreenRigOptions screen{options.rows, options.mouse, {}, options.start};
        if (!options.blaster.empty()) screen.environment["BLASTER"] = options.blaster;
        return screen;
    }
};

}  // namespace tondel::testing
