// The registry of sound outputs, and picking one: the --audio value, and auto's order.
#include "platform/audio/output/sound_outputs.h"

#include <algorithm>

#include "platform/absolute_path.h"
#include "platform/audio/output/sound_libraries.h"
#include "platform/audio/output/wav_file_output.h"

namespace tondel::platform {
namespace {

// clang-format off
constexpr SoundOutputKind kKinds[] = {
    {"pulse", "",     "the PulseAudio or PipeWire server (says why it cannot)", true,
     "libpulse", [] { return makePulseOutput() != nullptr; }, pulseLibraryLoads,
     [](const std::string&) { return makePulseOutput(); }},
    {"alsa",  "",     "ALSA's default device",                                  true,
     "ALSA",     [] { return makeAlsaOutput() != nullptr; },  alsaLibraryLoads,
     [](const std::string&) { return makeAlsaOutput(); }},
    {"file",  "PATH", "a WAV file (44,100 Hz 16-bit stereo), written in real time", false,
     "",         nullptr,                                     nullptr,
     [](const std::string& path) { return makeWavFileOutput(path); }},
    {"none",  "",     "no sound",                                               false,
     "",         nullptr,                                     nullptr,
     [](const std::string&) { return makeNoOutput(); }},
};
// clang-format on

// The output's library is loaded (here, when it is first needed), or why not.
Done libraryLoads(const SoundOutputKind& kind) {
    // An empty Done is success, so a row with nothing to load goes straight on to its check.
    if (kind.libraryLoads == nullptr) return {};
    return kind.libraryLoads();
}

// Made and checked once, so that an output that cannot play is known now, or the reason.
Result<std::unique_ptr<SoundOutput>> proved(const SoundOutputKind& kind,
                                            const std::string& argument) {
    // Asked first, so that a build without the library gives this reason rather than a failed
    // load.
    if (!builtIn(kind)) {
        return Failure{"not built in (this build has no " + std::string(kind.library) +
                       " library)"};
    }
    std::unique_ptr<SoundOutput> output = kind.make(argument);
    if (!output) return Failure{"not built in"};
    // The load must come before check(), which by default opens the output and so needs the
    // library's functions. The maker has already run by now, here and in builtIn(), so a back
    // end's constructor cannot count on a loaded library.
    if (Done loads = libraryLoads(kind); !loads) return loads.failure();
    if (Done checked = output->check(); !checked) return checked.failure();
    return output;
}

}  // namespace

std::span<const SoundOutputKind> soundOutputKinds() {
    return kKinds;
}

const SoundOutputKind* findSoundOutputKind(std::string_view name) {
    // The pointer handed out stays valid for the life of the process, since kKinds has static
    // storage.
    const auto named = std::ranges::find(kKinds, name, &SoundOutputKind::name);
    return named == std::end(kKinds) ? nullptr : named;
}

bool builtIn(const SoundOutputKind& kind) {
    // For Pulse and ALSA this makes an output and drops it at once; nothing is opened or loaded by
    // asking.
    return kind.builtIn == nullptr || kind.builtIn();
}

std::optional<AudioSetting> parseAudioSetting(std::string_view value) {
    if (value == kAutoAudio) return AudioSetting{};
    const auto colon = value.find(':');
    // Without a colon, substr(0, npos) is the whole value.
    const SoundOutputKind* kind = findSoundOutputKind(value.substr(0, colon));
    // Refuses a value whose form does not fit its row: "file" lacks its argument (true != false),
    // and "pulse:x" has one too many (false != true). "file:a:b" passes and is split at the first
    // colon only, so the path is "a:b".
    if (kind == nullptr || (colon == value.npos) != kind->argument.empty()) return std::nullopt;
    if (colon == value.npos) return AudioSetting{std::string(value), ""};
    // "file:" has its colon at 4 and a size of 5: an empty argument, which audioValue() could not
    // write back, as it would give "file".
    if (colon + 1 == value.size()) return std::nullopt;
    return AudioSetting{std::string(kind->name), std::string(value.substr(colon + 1))};
}

std::string audioValue(const AudioSetting& setting) {
    if (setting.argument.empty()) return setting.output;
    return setting.output + ":" + setting.argument;
}

AudioSetting absoluteAudio(AudioSetting setting) {
    const SoundOutputKind* kind = findSoundOutputKind(setting.output);
    // Auto is no row of the registry, so its kind is nullptr and the setting comes back unchanged.
    if (kind != nullptr && kind->argument == "PATH")
        setting.argument = absolutePath(setting.argument);
    return setting;
}

Result<std::unique_ptr<SoundOutput>> openSoundOutput(const AudioSetting& setting) {
    if (setting.output == kAutoAudio) {
        for (const SoundOutputKind& kind : kKinds) {
            // Skips "file" and "none", so auto never writes a file.
            if (!kind.inAuto) continue;
            // Auto says nothing of an output it passes over: the next one, or no sound, plays.
            if (auto output = proved(kind, "")) return output;
        }
        // Reached when no row passed its check. This output is not checked itself, which is why
        // auto has no failure to return.
        return makeNoOutput();
    }
    const SoundOutputKind* kind = findSoundOutputKind(setting.output);
    if (kind == nullptr) return Failure{"audio output " + setting.output + ": no such output"};
    auto output = proved(*kind, setting.argument);
    // Puts the output's name before the reason, as in "audio output pulse: not built in (this
    // build has no libpulse library)".
    if (!output) return Failure{"audio output " + setting.output + ": " + output.error()};
    return output;
}

}  // namespace tondel::platform
