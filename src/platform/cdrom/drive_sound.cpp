// The drive's sound: the engine is made once the output is known.
#include "platform/cdrom/drive_sound.h"

#include <utility>

#include "platform/clock.h"

namespace tondel::platform {

DriveSound::DriveSound(Cdrom& cdrom, const MixerChip* mixer, std::unique_ptr<SoundOutput> output,
                       bool deemphasis)
    : cdrom_(cdrom), mixer_(mixer), deemphasis_(deemphasis), output_(std::move(output)) {
    startEngine();
    if (engine_) cdrom_.setSoundClock(this);
}

DriveSound::DriveSound(Cdrom& cdrom, const MixerChip* mixer, std::unique_ptr<SoundLookup> lookup,
                       bool deemphasis)
    : cdrom_(cdrom), mixer_(mixer), deemphasis_(deemphasis), lookup_(std::move(lookup)) {
    cdrom_.setSoundClock(this);
}

DriveSound::~DriveSound() {
    cdrom_.setSoundClock(nullptr);
    if (engine_) engine_->stop();  // what is heard fades out
}

void DriveSound::settle() {
    if (!lookup_) return;
    auto found = lookup_->take();
    if (found) {
        output_ = *std::move(found);
    } else {
        error_ = found.error();
    }
    lookup_.reset();
    startEngine();
    // No sound after all: the drive keeps time by its own clock, steady again. (This may be
    // called from the drive's own question of what is heard, which reads nothing after.)
    if (!engine_) cdrom_.setSoundClock(nullptr);
}

void DriveSound::switchOutput(std::unique_ptr<SoundOutput> output) {
    settle();
    cdrom_.setSoundClock(nullptr);  // meanwhile the play goes on by the drive's own clock
    if (engine_) engine_->stop();
    engine_.reset();
    output_ = std::move(output);
    error_.clear();
    startEngine();
    if (engine_) cdrom_.setSoundClock(this);
}

void DriveSound::startEngine() {
    const PlayStateBoard* play = cdrom_.playState();
    if (engine_ || !output_ || output_->name() == "none" || play == nullptr) return;
    engine_ = std::make_unique<AudioEngine>(*output_, *play, mixer_, monotonicClockMs);
    engine_->setDeemphasis(deemphasis_);
    engine_->start();
}

std::string DriveSound::faultNote() const {
    const std::string why = fault();
    if (why.empty() || !output_) return why;
    return "audio output " + std::string(output_->name()) +
           " failed while the drive played: " + why;
}

HeardPosition DriveSound::heard(std::uint64_t generation) {
    settle();
    return engine_ ? engine_->heard(generation) : HeardPosition{};
}

Done makeDriveSound(std::optional<DriveSound>& sound, Cdrom& cdrom, const MixerChip* mixer,
                    const AudioSetting& audio, bool deemphasis, NamedOutput named) {
    const bool none = audio.output == "none";
    if (audio.output == kAutoAudio || (named == NamedOutput::LookFor && !none)) {
        sound.emplace(cdrom, mixer, std::make_unique<SoundLookup>(audio), deemphasis);
        return {};
    }
    auto output = openSoundOutput(audio);
    if (!output) return output.failure();
    sound.emplace(cdrom, mixer, *std::move(output), deemphasis);
    return {};
}

}  // namespace tondel::platform
