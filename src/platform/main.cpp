// The program: reads the emulated machine's options, assembles the machine (memory and
// ports, console on the terminal, mouse driver on 33h, CD extension on 2Fh, mixer chip at
// the BLASTER port, the sound output), runs the player and reports an internal error.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <unistd.h>

#include "platform/cdrom/cdrom.h"
#include "platform/console/console_state.h"
#include "platform/console/terminal/glyphs.h"
#include "platform/console/terminal/terminal_capabilities.h"
#include "platform/console/terminal/terminal_check.h"
#include "platform/console/terminal/terminal_front_end.h"
#include "platform/error_report.h"
#include "platform/machine/machine_state.h"
#include "platform/mouse/mouse_driver.h"
#include "platform/options.h"
#include "platform/printable_text.h"
#include "platform/sound/drive_sound.h"
#include "platform/sound/mixer_chip.h"
#include "platform/sound/sound_lookup.h"
#include "platform/sound/sound_outputs.h"
#include "platform/trace.h"
#include "platform/version.h"
#include "player/player.h"

namespace {

using namespace tondel::platform;

constexpr int kUsageError = 2;
constexpr int kInternalError = 1;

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

// Runs the player on the assembled machine; returns the exit status.
int runPlayer(TerminalFrontEnd& frontEnd) {
    try {
        tondel::MAIN();
    } catch (const std::exception& error) {
        frontEnd.restore();
        std::cerr << internalErrorReport(printableLine(error.what()), tondel::takeUnwound())
                  << std::flush;
        return kInternalError;
    } catch (...) {
        frontEnd.restore();
        std::cerr << internalErrorReport("unknown exception", tondel::takeUnwound()) << std::flush;
        return kInternalError;
    }
    frontEnd.restore();
    return 0;
}

int run(const Options& options) {
    Machine machine;
    const MachineInstalled machineInstalled(machine);

    std::string error;
    CdromSettings settings{options.disc, monotonicClockMs, options.discGiven, options.audioValue};
    settings.play = options.play;
    settings.read = options.read;
    settings.lookup = options.lookup;
    settings.lookupServer = options.lookupServer;
    settings.audioGiven = options.audioGiven;
    settings.playGiven = options.playGiven;
    settings.awaitLater = true;  // a drive being started comes up while the terminal is set
    std::unique_ptr<Cdrom> cdrom = makeCdrom(options.cdrom, settings, error);
    if (!cdrom) {
        complain(error);
        return kUsageError;
    }
    // Proved here, before the screen is taken, where the sound plays in this process: an
    // explicit --audio that cannot play ends the program with its reason. A drive in its
    // own process opens the output itself, and says so before the first frame
    // (awaitDrive below).
    std::unique_ptr<SoundOutput> sound;
    if (options.audio.backEnd != AudioBackEnd::Auto && cdrom->playState() != nullptr) {
        sound = openSoundOutput(options.audio, error);
        if (!sound) {
            complain(error);
            return kUsageError;
        }
    }
    // Auto, which falls back to no sound and never fails, is looked for only where the sound
    // plays: a drive in its own process opens its own, and this process loads no sound
    // library at all. Here it is looked for beside the start, not before the first frame.
    std::unique_ptr<SoundLookup> lookup;
    if (!sound && cdrom->playState() != nullptr)
        lookup = std::make_unique<SoundLookup>(options.audio);
    if (InterruptHandler* extension = cdrom->extension()) machine.setInterrupt(0x2F, extension);

    // The chip lives where the drive lives: in the drive's process, its levels outlast us.
    std::optional<MixerChip> mixer;
    const char* blaster = std::getenv("BLASTER");
    if (const auto port = blasterPort(blaster == nullptr ? "" : blaster)) {
        if (PortDevice* ports = cdrom->mixerPorts(*port)) {
            machine.attachPorts(static_cast<std::uint16_t>(*port + 4), 2, ports);
        } else {
            mixer.emplace(*port);
            mixer->attach(machine);
        }
    }
    const MixerChip* chip = mixer ? &*mixer : nullptr;
    std::optional<DriveSound> driveSound;
    if (lookup) {
        driveSound.emplace(*cdrom, chip, std::move(lookup));
    } else if (cdrom->playState() != nullptr) {
        driveSound.emplace(*cdrom, chip, std::move(sound));
    }

    // The window title names what the drive plays, where an image's sheet says.
    Cdrom* titled = cdrom.get();
    // The mouse driver is installed only where the terminal sends mouse reports: without
    // one (the Linux console, say) the player shows its hot-key line instead.
    TerminalCapabilities terminal = terminalCapabilities(std::getenv("TERM"));
    const bool withMouse = options.mouse && terminal.mouse;
    TerminalFrontEnd frontEnd(
        STDIN_FILENO, STDOUT_FILENO, withMouse, localeCodeset(),
        [titled] { return titled->windowTitle(); }, std::move(terminal));
    Console console(frontEnd);
    // The waits sleep until something can change; TONDEL_WAIT=tick keeps the old loop that
    // wakes every clock tick, to be measured against.
    const char* wait = std::getenv("TONDEL_WAIT");
    const bool everyTick = wait != nullptr && std::string_view(wait) == "tick";
    console.rule = everyTick ? WaitRule::EveryTick : WaitRule::OnChange;
    const ConsoleInstalled consoleInstalled(console);
    MouseDriver mouse;
    if (withMouse) {
        machine.setInterrupt(0x33, &mouse);
        console.mouse = &mouse;
    }
    // A drive that cannot serve says why on the terminal as it was: nothing is written to
    // the screen before the first frame.
    if (!cdrom->awaitDrive(error)) {
        frontEnd.restore();
        complain(error);
        return kUsageError;
    }
    const int status = runPlayer(frontEnd);
    // The terminal is given back by now, so these lines stay on it.
    for (const std::string& note : cdrom->exitNotes()) complain(note);
    // The drive inside this process: its output's failure is said here.
    if (driveSound && !driveSound->faultNote().empty()) complain(driveSound->faultNote());
    return status;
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
