// The emulated machine's command line: which CD set-up it has, what disc the virtual drive
// holds, whether a mouse driver is installed, and where the sound goes.
#pragma once

#include "platform/internal.h"

#include <span>
#include <string>
#include <string_view>

#include "platform/settings_file.h"
#include "platform/sound/sound_outputs.h"

namespace tondel::platform {

// Whose options: the player's (tondel) or the drive's (tondel-drive serve). One table holds
// both; the settings file may name either's, and each program takes its own.
enum class Program { Player, Drive };

struct Options {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    std::string error;              // one line, for Action::Error
    bool errorInSettings = false;   // the error names the settings file and its line
    std::string cdrom = "virtual";  // a CD back end's name (see cdrom.h)
    std::string disc = "demo";
    bool discGiven = false;  // --disc was given (it reaches only a drive the player starts)
    bool mouse = true;
    AudioSetting audio;               // where the drive's sound goes
    std::string audioValue = "auto";  // as given, for a drive process the player starts
    bool audioGiven = false;          // --audio was given: a running drive switches to it
    std::string play = "digital";     // a hardware drive's play: digital or analog
    std::string read = "plain";       // how a digital play reads: plain or paranoia
    int idleExitSeconds = 0;          // the drive's --idle-exit; 0: its default
    bool playGiven = false;           // --play or --read was given
    std::string lookup = "off";       // the drive's title look-up: musicbrainz, gnudb or off
    std::string lookupServer;         // the look-up service's address; empty: its own
};

// The arguments after the program's name (after "serve" for the drive), over the settings.
// Options take their value as the next argument or after "=" ("--disc short",
// "--disc=short"); a later option overrides an earlier one, the command line the settings
// file; "-h" is "--help", and "--" ends the options.
Options parseOptions(std::span<const std::string_view> arguments, Program program = Program::Player,
                     const Settings& settings = {});

// The player's usage text, within 80 columns and ending in a newline.
std::string usage();

// One help line per option of the program (and per choice where the choices have their
// own), indented by two, within 80 columns.
std::string optionLines(Program program);

}  // namespace tondel::platform
