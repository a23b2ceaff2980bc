// Picking the sound output: the --audio value, and auto's order of PulseAudio, ALSA, none.
#include "platform/audio/output/sound_outputs.h"

#include "platform/audio/output/sound_libraries.h"
#include "platform/audio/output/wav_file_output.h"

namespace tondel::platform {
namespace {

std::unique_ptr<SoundOutput> makeOutput(const AudioSetting& setting) {
    switch (setting.backEnd) {
        case AudioBackEnd::Pulse: return makePulseOutput();
        case AudioBackEnd::Alsa: return makeAlsaOutput();
        case AudioBackEnd::File: return makeWavFileOutput(setting.path);
        case AudioBackEnd::None:
        case AudioBackEnd::Auto: break;
    }
    return makeNoOutput();
}

std::string_view backEndName(AudioBackEnd backEnd) {
    switch (backEnd) {
        case AudioBackEnd::Pulse: return "pulse";
        case AudioBackEnd::Alsa: return "alsa";
        case AudioBackEnd::File: return "file";
        case AudioBackEnd::None: return "none";
        case AudioBackEnd::Auto: break;
    }
    return "auto";
}

// The back end's library is loaded (here, when it is first needed); false with the reason.
bool libraryLoads(AudioBackEnd backEnd, std::string& reason) {
    switch (backEnd) {
        case AudioBackEnd::Pulse: return pulseLibraryLoads(reason);
        case AudioBackEnd::Alsa: return alsaLibraryLoads(reason);
        default: return true;
    }
}

// Checks the output once, so that a back end that cannot play is known now.
bool proves(SoundOutput& output, std::string& reason) {
    return output.check(reason);
}

}  // namespace

std::optional<AudioSetting> parseAudioSetting(std::string_view value) {
    constexpr std::string_view kFilePrefix = "file:";
    if (value.starts_with(kFilePrefix)) {
        if (value.size() == kFilePrefix.size()) return std::nullopt;
        return AudioSetting{AudioBackEnd::File, std::string(value.substr(kFilePrefix.size()))};
    }
    for (AudioBackEnd backEnd :
         {AudioBackEnd::Auto, AudioBackEnd::Pulse, AudioBackEnd::Alsa, AudioBackEnd::None}) {
        if (value == backEndName(backEnd)) return AudioSetting{backEnd, ""};
    }
    return std::nullopt;
}

std::unique_ptr<SoundOutput> openSoundOutput(const AudioSetting& setting, std::string& error) {
    std::string reason;
    if (setting.backEnd == AudioBackEnd::Auto) {
        for (AudioBackEnd backEnd : {AudioBackEnd::Pulse, AudioBackEnd::Alsa}) {
            std::unique_ptr<SoundOutput> output = makeOutput({backEnd, ""});
            if (output && libraryLoads(backEnd, reason) && proves(*output, reason)) return output;
        }
        return makeNoOutput();
    }
    std::unique_ptr<SoundOutput> output = makeOutput(setting);
    if (!output) {
        reason = "not built in (this build has no " +
                 std::string(setting.backEnd == AudioBackEnd::Pulse ? "libpulse" : "ALSA") +
                 " library)";
    } else if (libraryLoads(setting.backEnd, reason) && proves(*output, reason)) {
        return output;
    }
    error = "audio output " + std::string(backEndName(setting.backEnd)) + ": " + reason;
    return nullptr;
}

}  // namespace tondel::platform
