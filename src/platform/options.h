// The emulated machine's command line: which CD set-up it has, what disc the virtual drive
// holds, whether a mouse driver is installed, and where the sound goes.
#pragma once

#include "platform/internal.h"

#include <span>
#include <string>
#include <string_view>

#include "platform/sound/sound_outputs.h"

namespace tondel::platform {

struct Options {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    std::string error;              // one line, for Action::Error
    std::string cdrom = "virtual";  // a CD back end's name (see cdrom.h)
    std::string disc = "demo";
    bool discGiven = false;  // --disc was given (it reaches only a drive the player starts)
    bool mouse = true;
    AudioSetting audio;               // where the drive's sound goes
    std::string audioValue = "auto";  // as given, for a drive process the player starts
    bool audioGiven = false;          // --audio was given: a running drive switches to it
    std::string play = "digital";     // a hardware drive's play: digital or analog
    std::string read = "plain";       // how a digital play reads: plain or paranoia
    bool playGiven = false;           // --play or --read was given
};

// The arguments after the program's name. Options take their value as the next argument
// or after "=" ("--disc short", "--disc=short"); a later option overrides an earlier one.
Options parseOptions(std::span<const std::string_view> arguments);

// The usage text, ending in a newline.
std::string usage();

}  // namespace tondel::platform
