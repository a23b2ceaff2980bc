// The sound outputs, one row each in a registry that the --audio option, the usage text,
// the --version line and the drive read: a new output is its own file pair and one row.
// The --audio setting names one (or auto: the rows auto tries, in order, else no sound).
#pragma once

#include "platform/internal.h"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/audio/output/pacer.h"
#include "platform/audio/output/sound_output.h"

namespace tondel::platform {

struct SoundOutputKind {
    std::string_view name;  // as --audio spells it, and SoundOutput::name() says
    // What follows "NAME:" in the value ("PATH": any text that is not empty); empty: the
    // value is the name alone.
    std::string_view argument;
    std::string_view help;  // one line for the usage text
    bool inAuto;            // auto tries it, in the registry's order
    // The library a build may leave out, as "this build has no ... library" names it;
    // builtIn says whether this build has it (nullptr: always).
    std::string_view library;
    bool (*builtIn)();
    // Loads the library on first use, or says why not (nullptr: nothing to load).
    Done (*libraryLoads)();
    // The output, closed, for the value's argument (empty without one).
    std::unique_ptr<SoundOutput> (*make)(const std::string& argument);
};

// Every output, in the --version line's order.
std::span<const SoundOutputKind> soundOutputKinds();
// The output of that name; nullptr when there is none.
const SoundOutputKind* findSoundOutputKind(std::string_view name);
bool builtIn(const SoundOutputKind& kind);

// What auto does, as the usage text says it.
inline constexpr std::string_view kAutoAudio = "auto";
inline constexpr std::string_view kAutoAudioHelp =
    "PulseAudio, else ALSA, else no sound (default; silent)";

struct AudioSetting {
    std::string output{kAutoAudio};  // an output's name, or auto
    std::string argument;            // what followed "NAME:" (a file's path)
    bool operator==(const AudioSetting&) const = default;
};

// The value of --audio: "auto", an output's name, or "NAME:ARGUMENT" for an output that takes
// one; nullopt for anything else.
std::optional<AudioSetting> parseAudioSetting(std::string_view value);
// The value that parseAudioSetting reads back as the setting.
std::string audioValue(const AudioSetting& setting);
// The setting with a relative argument ("file:out.wav") made absolute, for a process whose
// working folder is "/".
AudioSetting absoluteAudio(AudioSetting setting);

// The outputs' own makers. Pulse and ALSA are nullptr in a build without their library.
std::unique_ptr<SoundOutput> makePulseOutput();
std::unique_ptr<SoundOutput> makeAlsaOutput(std::string device = "default");
std::unique_ptr<SoundOutput> makeNoOutput(PaceClock clock = monotonicPaceClock());

// The output the setting names, proved by its check (SoundOutput::check: a file is only
// looked at), closed and ready for the audio thread to open. An explicit output that cannot
// open fails with one line, "audio output NAME: REASON"; auto falls back to no sound and
// never fails.
Result<std::unique_ptr<SoundOutput>> openSoundOutput(const AudioSetting& setting);

}  // namespace tondel::platform
