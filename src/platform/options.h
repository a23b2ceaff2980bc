// The emulated machine's command line: which CD set-up it has, what disc the virtual drive
// holds, whether a mouse driver is installed, and where the sound goes.
#pragma once

#include "platform/internal.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/output/sound_outputs.h"
#include "platform/cdrom/play_mode.h"
#include "platform/settings_file.h"

namespace tondel::platform {

// Whose options: the player's (tondel) or the drive's (tondel-drive serve). One table holds
// both; the settings file may name either's, and each program takes its own.
enum class Program { Player, Drive };

// The settings both programs take: what a player hands to a drive it starts.
struct DriveSettings {
    std::string cdrom = "virtual";  // a CD back end's name (see cdrom.h)
    std::string disc = "demo";
    AudioSetting audio;  // where the drive's sound goes
    PlayMode play = PlayMode::Digital;
    ReadMode read = ReadMode::Plain;
    bool deemphasis = true;      // --deemphasis auto: flagged tracks are de-emphasised
    std::string lookup = "off";  // the drive's title look-up: musicbrainz, gnudb or off
    std::string lookupServer;    // the look-up service's address; empty: its own
};

struct Options : DriveSettings {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    std::string error;             // one line, for Action::Error
    bool errorInSettings = false;  // the error names the settings file and its line
    bool discGiven = false;        // --disc was given (it reaches only a drive the player starts)
    bool mouse = true;
    bool audioGiven = false;       // --audio was given: a running drive switches to it
    int idleExitSeconds = 0;       // the drive's --idle-exit; 0: its default
    bool playGiven = false;        // --play or --read was given
    bool deemphasisGiven = false;  // --deemphasis was given: a running drive must match
};

// The arguments after the program's name (after "serve" for the drive), over the settings.
// Options take their value as the next argument or after "=" ("--disc short",
// "--disc=short"); a later option overrides an earlier one, the command line the settings
// file; "-h" is "--help", and "--" ends the options.
Options parseOptions(std::span<const std::string_view> arguments, Program program = Program::Player,
                     const Settings& settings = {});

// The settings as "tondel-drive serve" takes them, one option and its value after another:
// parseOptions reads them back, for the drive, as the same settings.
std::vector<std::string> serveArguments(const DriveSettings& settings);

// The player's usage text, within 80 columns and ending in a newline.
std::string usage();

// One help line per option of the program (and per choice where the choices have their
// own), indented by two, within 80 columns.
std::string optionLines(Program program);

}  // namespace tondel::platform
