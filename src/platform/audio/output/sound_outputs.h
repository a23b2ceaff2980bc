// The sound output back ends and the --audio setting that picks one: auto (PulseAudio, then
// ALSA, then no sound), pulse, alsa, none, or file:PATH.
#pragma once

#include "platform/internal.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/audio/output/pacer.h"
#include "platform/audio/output/sound_output.h"

namespace tondel::platform {

enum class AudioBackEnd { Auto, Pulse, Alsa, None, File };

struct AudioSetting {
    AudioBackEnd backEnd = AudioBackEnd::Auto;
    std::string path;  // for File
};

// The value of --audio: "auto", "pulse", "alsa", "none" or "file:PATH" with a path; nullopt
// for anything else.
std::optional<AudioSetting> parseAudioSetting(std::string_view value);

// The back ends, closed. Pulse and ALSA are nullptr in a build without their library.
std::unique_ptr<SoundOutput> makePulseOutput();
std::unique_ptr<SoundOutput> makeAlsaOutput(std::string device = "default");
std::unique_ptr<SoundOutput> makeNoOutput(PaceClock clock = monotonicPaceClock());

// The output the setting names, proved by its check (SoundOutput::check: a file is only
// looked at), closed and ready for the audio thread to open. An explicit back end that cannot open
// gives nullptr and one line, "audio output NAME: REASON"; auto falls back to no sound and never
// fails.
std::unique_ptr<SoundOutput> openSoundOutput(const AudioSetting& setting, std::string& error);

}  // namespace tondel::platform
