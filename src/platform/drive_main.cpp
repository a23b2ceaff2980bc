// tondel-drive: the drive's own process ("serve", which a player starts on first use) and
// its front panel, the buttons a person presses on the drive, as a command line.
#include <charconv>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "platform/argument_text.h"
#include "platform/cdrom/cd_device.h"
#include "platform/cdrom/open_disc.h"
#include "platform/console/terminal/terminal_front_end.h"
#include "platform/drive_process/drive_link.h"
#include "platform/drive_process/drive_server.h"
#include "platform/drive_process/drive_transport.h"
#include "platform/drive_process/remote_drive.h"
#include "platform/drive_process/stamped_lines.h"
#include "platform/options.h"
#include "platform/printable_text.h"
#include "platform/settings_file.h"

namespace {

using namespace tondel::platform;

constexpr int kRefused = 1;
constexpr int kUsage = 2;
constexpr int kNoDrive = 3;

constexpr std::string_view kCommands =
    "usage: tondel-drive status | eject | close | insert DISC | remove | off\n"
    "       tondel-drive play [TRACK] | pause | stop | next | previous\n"
    "       tondel-drive seek [+|-]SECONDS\n"
    "       tondel-drive serve [OPTION]...\n"
    "  status   one line: disc, tray, door, what plays, the sound and the levels\n"
    "  eject    the drive's own button: stops the play and opens the tray (unlocked)\n"
    "  close    pushes the tray in; the disc spins up for about a second\n"
    "  insert   with the tray open, puts DISC (a built-in name or an image) in it,\n"
    "           in place of the disc it held\n"
    "  remove   with the tray open, takes the disc out\n"
    "  off      ends the drive process (a running player sees a drive not ready)\n"
    "  play     plays TRACK, or resumes a pause, or plays from the track it is at\n"
    "  pause    pauses the play\n"
    "  stop     stops the play\n"
    "  next     plays the next track (picks it, when stopped)\n"
    "  previous plays the track before (at the first track, from its start)\n"
    "  seek     +S or -S seconds on or back within the track, or S from its start\n"
    "           (with a player running, these are its own keys: P A S N V, F and R)\n"
    "  serve    runs the drive in the foreground (tondel starts it on first use);\n"
    "           with --cdrom auto or DEVICE, a CD drive instead of the virtual one\n"
    "Options of serve (also read from the settings file, see man tondel-drive):\n";

constexpr std::string_view kExitStatus =
    "exit status: 0 done, 1 refused by the drive, 2 usage error, 3 no drive running\n";

std::string usageText() {
    return std::string(kCommands) + optionLines(Program::Drive) + std::string(kExitStatus);
}

// One line on standard error. Messages name files and devices, and the drive's answers
// carry them too, so nothing of theirs may drive the terminal.
void complain(std::string_view message) {
    std::cerr << "tondel-drive: " << printableLine(message) << '\n';
}

int usageError(const std::string& message) {
    complain(message);
    std::cerr << "Try 'tondel-drive --help'.\n";
    return kUsage;
}

// A disc value as the drive (whose working folder is /) must see it.
std::string absoluteDisc(std::string_view value) {
    if (isDiscName(value) || value.empty() || value.front() == '/') return std::string(value);
    char folder[4096];
    if (::getcwd(folder, sizeof folder) == nullptr) return std::string(value);
    return std::string(folder) + "/" + std::string(value);
}

// The drive's settings from its options; the usage error's message, or "" when all are
// taken. The player's own CD set-ups (builtin, none, nodrive), which a settings file shared
// with the player may name, hold no hardware drive: this process is then the virtual drive.
std::string serveSettings(const Options& options, DriveServerSettings& settings) {
    settings.disc = absoluteDisc(options.disc);
    settings.audio = options.audio;
    if (options.cdrom == "auto") {
        settings.cdrom = defaultCdDrive();
        if (settings.cdrom.empty()) return "--cdrom auto: libcdio finds no CD drive";
    } else if (options.cdrom.find('/') != std::string::npos) {
        settings.cdrom = absoluteDisc(options.cdrom);
    }
    settings.analog = options.play == "analog";
    settings.paranoia = options.read == "paranoia";
    if (options.idleExitSeconds > 0)
        settings.idleExitMs = std::int64_t{options.idleExitSeconds} * 1000;
    return "";
}

int serve(const std::vector<std::string_view>& arguments) {
    const Options options = parseOptions(arguments, Program::Drive, userSettings());
    switch (options.action) {
        case Options::Action::Help: std::cout << usageText(); return 0;
        case Options::Action::Version: std::cout << "tondel-drive " TONDEL_VERSION "\n"; return 0;
        case Options::Action::Error:
            if (options.errorInSettings) {
                complain(options.error);
                return kUsage;
            }
            return usageError(options.error);
        case Options::Action::Run: break;
    }
    DriveServerSettings settings = driveServerSettings();
    const std::string refused = serveSettings(options, settings);
    if (!refused.empty()) return usageError(refused);
    // Each line of the log stamped: drive.log keeps the time, the journal its priority.
    StampedLines stamped(*std::cerr.rdbuf(), logStamp());
    std::ostream log(&stamped);
    log << std::unitbuf;
    const int status = serveDrive(settings, log);
    log.flush();
    if (status == kServerAlreadyRunning) complain("a drive is already running");
    return status;
}

// A whole number of `digits` digits at most; nullopt for anything else.
std::optional<std::int64_t> wholeNumber(std::string_view text, std::size_t digits) {
    std::int64_t value = 0;
    if (text.empty() || text.size() > digits) return std::nullopt;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

struct TransportPress {
    TransportAction action = TransportAction::Play;
    std::int64_t argument = 0;
    std::string error;  // the usage error, if any
};

// The transport command's request from its argument: a track for play, seconds for seek.
TransportPress transportPress(TransportAction action, std::string_view command,
                              const std::vector<std::string_view>& arguments) {
    const std::string name(command);
    if (action == TransportAction::SeekBy) {
        if (arguments.size() != 1) return {action, 0, "seek needs [+|-]SECONDS"};
        std::string_view text = arguments[0];
        const bool by = !text.empty() && (text.front() == '+' || text.front() == '-');
        const bool back = by && text.front() == '-';
        if (by) text.remove_prefix(1);
        const std::optional<std::int64_t> seconds = wholeNumber(text, 5);
        if (!seconds)
            return {action, 0, "seek: '" + argumentText(arguments[0]) + "' is no [+|-]SECONDS"};
        const std::int64_t ms = *seconds * 1000 * (back ? -1 : 1);
        return {by ? TransportAction::SeekBy : TransportAction::SeekTo, ms, ""};
    }
    if (action == TransportAction::Play && arguments.size() == 1) {
        const std::optional<std::int64_t> track = wholeNumber(arguments[0], 2);
        if (!track || *track == 0)
            return {action, 0, "play: '" + argumentText(arguments[0]) + "' is no TRACK (1-99)"};
        return {action, *track, ""};
    }
    if (arguments.size() > (action == TransportAction::Play ? 1u : 0u))
        return {action, 0,
                name + " takes " +
                    (action == TransportAction::Play ? "one TRACK at most" : "no argument")};
    return {action, 0, ""};
}

// A transport button: exit 1 with the drive's reason when it refuses.
int pressTransport(TransportAction action, std::string_view command,
                   const std::vector<std::string_view>& arguments) {
    const TransportPress press = transportPress(action, command, arguments);
    if (!press.error.empty()) return usageError(press.error);
    DriveLink link({socketPlace(), "", {}, true, monotonicClockMs});
    std::string error;
    if (!link.open(error)) {
        complain(error);
        return kRefused;
    }
    const std::optional<Message> reply = link.request(makeMessage(
        MessageKind::Transport, {static_cast<std::int64_t>(press.action), press.argument}));
    if (!reply) {
        complain(std::string(command) + ": the drive does not answer");
        return kRefused;
    }
    if (reply->words[0] != 1) {
        const std::string reason = reply->text.empty() ? "refused by the drive" : reply->text;
        complain(std::string(command) + ": " + reason);
        return kRefused;
    }
    return 0;
}

int press(std::string_view command, std::vector<std::string_view> arguments) {
    // "--" ends the options, so that a disc named "-x.cue" can be inserted.
    if (!arguments.empty() && arguments.front() == "--") {
        arguments.erase(arguments.begin());
    } else if (!arguments.empty() && arguments.front().starts_with("-")) {
        return usageError("unknown option '" + argumentText(arguments.front()) + "'");
    }
    const bool needsDisc = command == "insert";
    if (arguments.size() != (needsDisc ? 1u : 0u)) {
        return usageError(needsDisc ? "insert needs one DISC"
                                    : std::string(command) + " takes no argument");
    }
    DriveLinkSettings settings{socketPlace(), "", {}, true, monotonicClockMs};
    // Looking or switching off never starts a drive; the buttons do, as on a real one.
    settings.startDrive = command != "status" && command != "off";
    settings.anyVersion = command == "off";  // a drive of any build goes off alike
    DriveLink link(settings);
    std::string error;
    if (!link.open(error)) {
        complain(error);
        return settings.startDrive ? kRefused : kNoDrive;
    }
    RemotePanel panel(link);
    if (command == "status") {
        const std::optional<std::string> line = panel.statusLine();
        if (!line) {
            complain("the drive does not answer");
            return kNoDrive;
        }
        std::cout << printableLine(*line) << '\n';
        return 0;
    }
    PanelResult result;
    if (command == "off") {
        const std::optional<Message> reply = link.request(makeMessage(MessageKind::Off));
        result = reply ? PanelResult{true, ""} : PanelResult{false, "the drive does not answer"};
    } else if (command == "eject") {
        result = panel.eject();
    } else if (command == "close") {
        result = panel.close();
    } else if (command == "remove") {
        result = panel.remove();
    } else {
        result = panel.insert(absoluteDisc(arguments[0]));
    }
    if (!result) {
        complain(std::string(command) + ": " + result.reason);
        return kRefused;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (arguments.empty()) return usageError("no command given");
    const std::string_view command = arguments.front();
    arguments.erase(arguments.begin());
    if (command == "--help" || command == "-h") {
        std::cout << usageText();
        return 0;
    }
    if (command == "--version") {
        std::cout << "tondel-drive " TONDEL_VERSION "\n";
        return 0;
    }
    if (command == "serve") return serve(arguments);
    if (const std::optional<TransportAction> action = transportAction(command)) {
        // "--" ends the options, so that a backward seek ("-- -10") reads as one too.
        if (!arguments.empty() && arguments.front() == "--") arguments.erase(arguments.begin());
        return pressTransport(*action, command, arguments);
    }
    for (std::string_view known : {"status", "eject", "close", "insert", "remove", "off"}) {
        if (command == known) return press(command, arguments);
    }
    return usageError("unknown command '" + argumentText(command) + "'");
}
