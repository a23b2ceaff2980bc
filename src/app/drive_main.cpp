// tondel-drive: the drive's own process ("serve", which a player starts on first use) and
// its front panel, the buttons a person presses on the drive, as a command line.
#include <charconv>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/absolute_path.h"
#include "platform/argument_text.h"
#include "platform/cdrom/cdrom.h"
#include "platform/cdrom/hardware/cd_device.h"
#include "platform/cdrom/hardware/cd_drives.h"
#include "platform/cdrom/open_disc.h"
#include "platform/cdrom/remote/drive_link.h"
#include "platform/cdrom/remote/remote_drive.h"
#include "platform/clock.h"
#include "platform/console/terminal/terminal_front_end.h"
#include "platform/drive/drive_server.h"
#include "platform/drive/drive_transport.h"
#include "platform/drive/stamped_lines.h"
#include "platform/lookup/title_cache.h"
#include "platform/options.h"
#include "platform/printable_text.h"
#include "platform/settings_file.h"

namespace {

using namespace tondel::platform;

constexpr int kRefused = 1;
constexpr int kUsage = 2;
constexpr int kNoDrive = 3;

constexpr std::string_view kCommands =
    "usage: tondel-drive status | disc | eject | close | insert DISC | remove | off\n"
    "       tondel-drive play [TRACK] | pause | stop | next | previous\n"
    "       tondel-drive seek [+|-]SECONDS\n"
    "       tondel-drive drives | serve [OPTION]...\n"
    "  status   one line: disc, tray, door, what plays, the sound and the levels\n"
    "  disc     the disc in the drive, a fact a line: tracks, lead-out, disc IDs,\n"
    "           titles, then a line a track (see man tondel-drive)\n"
    "  eject    the drive's own button: stops the play and opens the tray (unlocked)\n"
    "  close    pushes the tray in; the disc spins up for about a second\n"
    "  insert   with the tray open, puts DISC (a built-in name or an image) in it,\n"
    "           in place of the disc it held\n"
    "  remove   with the tray open, takes the disc out\n"
    "  off      ends the drive process (a running player sees a drive not ready)\n"
    "  drives   the machine's CD drives, a line each: device, vendor, model, disc\n"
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

// The drive's settings from its options; the usage error's message, or "" when all are
// taken. The player's own CD set-ups (builtin, none, nodrive), which a settings file shared
// with the player may name, hold no hardware drive: this process is then the virtual drive.
std::string serveSettings(const Options& options, DriveServerSettings& settings) {
    settings.disc = absoluteDisc(options.disc);
    settings.audio = options.audio;
    if (options.cdrom == "auto") {
        settings.cdrom = defaultCdDrive();
        if (settings.cdrom.empty()) return "--cdrom auto: libcdio finds no CD drive";
    } else if (looksLikeDevice(options.cdrom)) {
        settings.cdrom = absolutePath(options.cdrom);
    }
    settings.play = options.play;
    settings.read = options.read;
    settings.deemphasis = options.deemphasis;
    if (options.idleExitSeconds > 0)
        settings.idleExitMs = std::int64_t{options.idleExitSeconds} * 1000;
    settings.lookup.service = *lookupServiceNamed(options.lookup);
    settings.lookup.server = options.lookupServer;
    settings.lookup.cacheFolder = userTitleCacheFolder();
    // MusicBrainz asks every client to name itself, its version and a contact.
    settings.lookup.userAgent = "Tondel/" TONDEL_VERSION " ( " TONDEL_CONTACT " )";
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

// A line of tab-separated fields, each shown as printable text; the tabs stay.
std::string printableFields(std::string_view line) {
    std::string shown;
    for (std::size_t at = 0;;) {
        const std::size_t tab = line.find('\t', at);
        shown += printableText(line.substr(at, tab - at), "?");
        if (tab == std::string_view::npos) return shown;
        shown += '\t';
        at = tab + 1;
    }
}

// The disc's lines as the drive sends them; refused (1) with the tray open or no disc.
int printDisc(RemotePanel& panel) {
    const DiscLinesAnswer answer = panel.discLines();
    if (!answer.answered) {
        complain("the drive does not answer");
        return kNoDrive;
    }
    if (!answer.refusal.empty()) {
        complain("disc: " + answer.refusal);
        return kRefused;
    }
    for (const std::string& line : answer.lines) std::cout << printableFields(line) << '\n';
    return 0;
}

// Needs no drive process: the drives are asked directly.
int listDrives(const std::vector<std::string_view>& arguments) {
    if (!arguments.empty()) return usageError("drives takes no argument");
    const std::vector<CdDriveEntry> drives = listCdDrives();
    if (drives.empty()) {
        complain("drives: no CD drive found");
        return kRefused;
    }
    for (const CdDriveEntry& drive : drives) std::cout << cdDriveLine(drive) << '\n';
    return 0;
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
    if (const Done opened = link.open(); !opened) {
        complain(opened.error());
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
    settings.startDrive = command != "status" && command != "disc" && command != "off";
    settings.anyVersion = command == "off";  // a drive of any build goes off alike
    DriveLink link(settings);
    if (const Done opened = link.open(); !opened) {
        complain(opened.error());
        return settings.startDrive ? kRefused : kNoDrive;
    }
    RemotePanel panel(link);
    if (command == "disc") return printDisc(panel);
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
        if (!reply) result = Failure{"the drive does not answer"};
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
        complain(std::string(command) + ": " + result.error());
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
    if (command == "drives") return listDrives(arguments);
    if (const std::optional<TransportAction> action = transportAction(command)) {
        // "--" ends the options, so that a backward seek ("-- -10") reads as one too.
        if (!arguments.empty() && arguments.front() == "--") arguments.erase(arguments.begin());
        return pressTransport(*action, command, arguments);
    }
    for (std::string_view known : {"status", "disc", "eject", "close", "insert", "remove", "off"}) {
        if (command == known) return press(command, arguments);
    }
    return usageError("unknown command '" + argumentText(command) + "'");
}
