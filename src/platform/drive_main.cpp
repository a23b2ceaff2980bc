// tondel-drive: the drive's own process ("serve", which a player starts on first use) and
// its front panel, the buttons a person presses on the drive, as a command line.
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
#include "platform/drive_process/remote_drive.h"

namespace {

using namespace tondel::platform;

constexpr int kRefused = 1;
constexpr int kUsage = 2;
constexpr int kNoDrive = 3;

constexpr std::string_view kUsageText =
    "usage: tondel-drive status | eject | close | insert DISC | remove | off\n"
    "       tondel-drive serve [--disc DISC] [--audio SINK] [--idle-exit SECONDS]\n"
    "                          [--cdrom auto|DEVICE] [--play digital|analog] [--read "
    "plain|paranoia]\n"
    "  status   one line: disc, tray, door, what plays, the sound output and the levels\n"
    "  eject    the drive's own button: stops play and opens the tray (not while locked)\n"
    "  close    pushes the tray in; the disc spins up for about a second before it reads\n"
    "  insert   with the tray open, puts DISC (a built-in name or an image file) in it,\n"
    "           in place of the disc it held\n"
    "  remove   with the tray open, takes the disc out\n"
    "  off      ends the drive process (a running player then sees a drive not ready)\n"
    "  serve    runs the drive in the foreground (tondel starts it on first use); with\n"
    "           --cdrom, a CD drive instead of the virtual one, played through our sound\n"
    "           (digital, read plain or with paranoia) or by the drive itself (analog)\n"
    "  --help, --version\n"
    "exit status: 0 done, 1 refused by the drive, 2 usage error, 3 no drive running\n";

int usageError(const std::string& message) {
    std::cerr << "tondel-drive: " << message << '\n' << kUsageText;
    return kUsage;
}

// A disc value as the drive (whose working folder is /) must see it.
std::string absoluteDisc(std::string_view value) {
    if (isDiscName(value) || value.empty() || value.front() == '/') return std::string(value);
    char folder[4096];
    if (::getcwd(folder, sizeof folder) == nullptr) return std::string(value);
    return std::string(folder) + "/" + std::string(value);
}

// Stores one serve option; the usage error's message, or "" when it was taken.
std::string storeServeOption(DriveServerSettings& settings, std::string_view option,
                             std::string_view value) {
    if (option == "--disc") {
        settings.disc = absoluteDisc(value);
    } else if (option == "--audio") {
        const std::optional<AudioSetting> audio = parseAudioSetting(value);
        if (!audio) return "unknown --audio value '" + argumentText(value) + "'";
        settings.audio = *audio;
    } else if (option == "--cdrom") {
        settings.cdrom = value == "auto" ? defaultCdDrive() : absoluteDisc(value);
        if (settings.cdrom.empty()) return "--cdrom auto: libcdio finds no CD drive";
    } else if (option == "--play") {
        if (value != "digital" && value != "analog") return "--play is digital or analog";
        settings.analog = value == "analog";
    } else if (option == "--read") {
        if (value != "plain" && value != "paranoia") return "--read is plain or paranoia";
        settings.paranoia = value == "paranoia";
    } else if (option == "--idle-exit") {
        const int seconds = std::atoi(std::string(value).c_str());
        if (seconds <= 0) return "--idle-exit needs a number of seconds";
        settings.idleExitMs = std::int64_t{seconds} * 1000;
    } else {
        return "unknown option '" + argumentText(option) + "'";
    }
    return "";
}

int serve(const std::vector<std::string_view>& arguments) {
    DriveServerSettings settings = driveServerSettings();
    for (std::size_t i = 0; i < arguments.size(); i += 2) {
        const std::string_view option = arguments[i];
        if (i + 1 >= arguments.size()) return usageError(argumentText(option) + " needs a value");
        const std::string refused = storeServeOption(settings, option, arguments[i + 1]);
        if (!refused.empty()) return usageError(refused);
    }
    const int status = serveDrive(settings, std::cerr);
    if (status == kServerAlreadyRunning) std::cerr << "tondel-drive: a drive is already running\n";
    return status;
}

int press(std::string_view command, const std::vector<std::string_view>& arguments) {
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
        std::cerr << "tondel-drive: " << error << '\n';
        return settings.startDrive ? kRefused : kNoDrive;
    }
    RemotePanel panel(link);
    if (command == "status") {
        const std::optional<std::string> line = panel.statusLine();
        if (!line) {
            std::cerr << "tondel-drive: the drive does not answer\n";
            return kNoDrive;
        }
        std::cout << *line << '\n';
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
        std::cerr << "tondel-drive: " << command << ": " << result.reason << '\n';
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
        std::cout << kUsageText;
        return 0;
    }
    if (command == "--version") {
        std::cout << "tondel-drive " TONDEL_VERSION "\n";
        return 0;
    }
    if (command == "serve") return serve(arguments);
    for (std::string_view known : {"status", "eject", "close", "insert", "remove", "off"}) {
        if (command == known) return press(command, arguments);
    }
    return usageError("unknown command '" + argumentText(command) + "'");
}
