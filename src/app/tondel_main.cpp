// The program: reads the emulated machine's options, assembles the machine with the
// console on the terminal, and runs the player on it.
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <unistd.h>

#include "app/machine_assembly.h"
#include "app/program_run.h"
#include "platform/console/console_state.h"
#include "platform/console/terminal/glyphs.h"
#include "platform/console/terminal/terminal_capabilities.h"
#include "platform/console/terminal/terminal_check.h"
#include "platform/console/terminal/terminal_front_end.h"
#include "platform/machine/machine_state.h"
#include "platform/options.h"
#include "platform/printable_text.h"
#include "platform/version.h"

namespace {

using namespace tondel::platform;
using namespace tondel::app;

constexpr int kUsageError = 2;

// One line on standard error. Messages name files, devices and values from outside, so
// nothing of theirs may drive the terminal.
void complain(std::string_view message) {
    std::cerr << "tondel: " << printableLine(message) << '\n';
}

// The machine and the console are installed for the scope of run() only, however it ends:
// no service may reach them once they are gone.
struct MachineInstalled {
    explicit MachineInstalled(Machine& machine) { installMachine(&machine); }
    ~MachineInstalled() { installMachine(nullptr); }
    MachineInstalled(const MachineInstalled&) = delete;
    MachineInstalled& operator=(const MachineInstalled&) = delete;
};
struct ConsoleInstalled {
    explicit ConsoleInstalled(Console& console) { installConsole(&console); }
    ~ConsoleInstalled() { installConsole(nullptr); }
    ConsoleInstalled(const ConsoleInstalled&) = delete;
    ConsoleInstalled& operator=(const ConsoleInstalled&) = delete;
};

// The machine the options describe, with the mouse where the terminal reports one.
MachineSettings machineSettings(const Options& options, bool terminalMouse) {
    MachineSettings settings;
    settings.cdrom = options.cdrom;
    settings.cd = {options.disc, monotonicClockMs, options.discGiven, options.audio};
    settings.cd.play = options.play;
    settings.cd.read = options.read;
    settings.cd.audioGiven = options.audioGiven;
    settings.cd.playGiven = options.playGiven;
    settings.cd.deemphasis = options.deemphasis;
    settings.cd.deemphasisGiven = options.deemphasisGiven;
    settings.cd.lookup = options.lookup;
    settings.cd.lookupServer = options.lookupServer;
    settings.cd.awaitLater = true;  // a drive being started comes up while the terminal is set
    const char* blaster = std::getenv("BLASTER");
    settings.blaster = blaster == nullptr ? "" : blaster;
    // Without mouse reports (the Linux console, say) the player shows its hot-key line.
    settings.mouse = options.mouse && terminalMouse;
    settings.audio = options.audio;
    return settings;
}

// The waits sleep until something can change; TONDEL_WAIT=tick keeps the old loop that
// wakes every clock tick, to be measured against.
WaitRule waitRule() {
    const char* wait = std::getenv("TONDEL_WAIT");
    return wait != nullptr && std::string_view(wait) == "tick" ? WaitRule::EveryTick
                                                               : WaitRule::OnChange;
}

// The player on the terminal, with the console on it, and what is left to say once the
// terminal is given back; the exit status.
int playOnTerminal(AssembledMachine& parts, TerminalCapabilities terminal) {
    // The window title names what the drive plays, where an image's sheet says.
    Cdrom* titled = parts.cdrom.get();
    TerminalFrontEnd frontEnd(
        STDIN_FILENO, STDOUT_FILENO, parts.mouseInstalled, localeCodeset(),
        [titled] { return titled->windowTitle(); }, std::move(terminal));
    Console console(frontEnd);
    console.rule = waitRule();
    const ConsoleInstalled consoleInstalled(console);
    connectConsole(parts, console);
    // A drive that cannot serve says why on the terminal as it was: nothing is written to
    // the screen before the first frame.
    if (AwaitedDrive* awaited = parts.cdrom->awaitedDrive()) {
        if (const Done ready = awaited->await(); !ready) {
            frontEnd.restore();
            complain(ready.error());
            return kUsageError;
        }
    }
    const int status = runProgram(frontEnd);
    // The terminal is given back by now, so these lines stay on it.
    if (ExitNotes* notes = parts.cdrom->exitNotes()) {
        for (const std::string& note : notes->notes()) complain(note);
    }
    // The drive inside this process: its output's failure is said here.
    if (parts.sound && !parts.sound->faultNote().empty()) complain(parts.sound->faultNote());
    return status;
}

int run(const Options& options) {
    TerminalCapabilities terminal = terminalCapabilities(std::getenv("TERM"));
    AssembledMachine parts;
    if (const Done assembled = assembleMachine(parts, machineSettings(options, terminal.mouse));
        !assembled) {
        complain(assembled.error());
        return kUsageError;
    }
    const MachineInstalled machineInstalled(parts.machine);
    return playOnTerminal(parts, std::move(terminal));
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const Options options = parseOptions(arguments, Program::Player, userSettings());
    switch (options.action) {
        case Options::Action::Help:
            std::cout << usage() << "The keys, the settings file and examples: man tondel\n";
            return 0;
        case Options::Action::Version:
            std::cout << versionLine("tondel", TONDEL_VERSION) << '\n';
            return 0;
        case Options::Action::Error:
            complain(options.error);
            if (!options.errorInSettings) std::cerr << "Try 'tondel --help'.\n";
            return kUsageError;
        case Options::Action::Run: break;
    }
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
        std::cerr << "tondel: standard input and output must be a terminal\n";
        return kUsageError;
    }
    if (const auto refusal = terminalRefusal(std::getenv("TERM"))) {
        complain(*refusal);
        return kUsageError;
    }
    try {
        return run(options);
    } catch (const std::exception& error) {
        // Setting up failed before the player ran (the terminal is given back by now).
        complain(error.what());
        return kInternalError;
    }
}
