// The whole machine for scenario tests: the headless console on the test clock, the mouse
// driver, the CD extension with the virtual drive holding a chosen disc, the mixer chip at
// the port BLASTER names, and the program's records, with the main loop run pass by pass.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>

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
    explicit Rig(const RigOptions& options = {}) : ScreenRig(screenOptions(options)) {
        std::string error;
        cdrom = platform::makeCdrom(
            options.cdrom, {options.disc, [this] { return frontEnd.monotonicMs(); }}, error);
        if (!cdrom) throw std::runtime_error(error);
        if (platform::InterruptHandler* extension = cdrom->extension()) {
            machine.setInterrupt(0x2F, extension);
        }
        if (const auto port = platform::blasterPort(options.blaster)) {
            mixer = std::make_unique<platform::MixerChip>(*port);
            mixer->attach(machine);
        }
    }
    ~Rig() { machine.detachPorts(mixer.get()); }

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

    std::unique_ptr<platform::Cdrom> cdrom;
    std::unique_ptr<platform::MixerChip> mixer;
    MainRecords records;
    bool exited = false;

  private:
    static ScreenRigOptions screenOptions(const RigOptions& options) {
        ScreenRigOptions screen{options.rows, options.mouse, {}, options.start};
        if (!options.blaster.empty()) screen.environment["BLASTER"] = options.blaster;
        return screen;
    }
};

}  // namespace tondel::testing
