// The drive's sound for as long as it lives: an audio engine plays the drive's published
// play state into the sound output at the mixer chip's levels, and the drive keeps the
// sound's time. The output may still be looked for (SoundLookup) while the drive already
// answers: the drive is given this clock at once, and the first play it asks about takes
// the output, waiting for the look-up if it has not ended, and starts the engine. With no
// output, or "none", there is no engine and the drive is given no clock: it keeps time by
// its own and is steady (Drive::steady).
#pragma once

#include "platform/internal.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/audio/engine/audio_engine.h"
#include "platform/audio/output/sound_lookup.h"
#include "platform/audio/output/sound_output.h"
#include "platform/audio/output/sound_outputs.h"
#include "platform/audio/sound_clock.h"
#include "platform/cdrom/cdrom.h"
#include "platform/machine/sound_blaster/mixer_chip.h"
#include "platform/result.h"

namespace tondel::platform {

class DriveSound final : public SoundClock {
  public:
    // An output known already (nullptr: none); its engine starts at once. `cdrom` has a
    // play state; `mixer` may be nullptr (full level). `deemphasis`: tracks flagged as
    // pre-emphasised are de-emphasised.
    DriveSound(Cdrom& cdrom, const MixerChip* mixer, std::unique_ptr<SoundOutput> output,
               bool deemphasis = true);
    // An output still looked for.
    DriveSound(Cdrom& cdrom, const MixerChip* mixer, std::unique_ptr<SoundLookup> lookup,
               bool deemphasis = true);
    ~DriveSound() override;
    DriveSound(const DriveSound&) = delete;
    DriveSound& operator=(const DriveSound&) = delete;

    // Takes the output (waiting for the look-up) and starts its engine; once.
    void settle();
    bool settled() const { return lookup_ == nullptr; }
    // Readable when the look-up has ended; -1 once settled.
    int lookupDescriptor() const { return lookup_ ? lookup_->endedDescriptor() : -1; }
    // Once settled: the output the sound goes to (nullptr: none, with the reason in error()),
    // and whether it plays (not "none").
    const SoundOutput* output() const { return output_.get(); }
    const std::string& error() const { return error_; }
    bool plays() const { return engine_ != nullptr; }
    // The sound server went while the drive played and is being looked for again.
    bool serverLost() const { return engine_ && engine_->lost(); }
    // Why the output failed while it played (AudioEngine::fault); empty while it never has.
    std::string fault() const { return engine_ ? engine_->fault() : std::string(); }
    // The same as one line for a person: "audio output file failed while the drive played:
    // REASON"; empty while it never has.
    std::string faultNote() const;
    // Sends the sound to `output` from now on (settling first): what the old one plays
    // fades out and it closes, and a running play goes on through the new one from where
    // it has got to.
    void switchOutput(std::unique_ptr<SoundOutput> output);

    HeardPosition heard(std::uint64_t generation) override;

  private:
    void startEngine();

    Cdrom& cdrom_;
    const MixerChip* mixer_;
    bool deemphasis_;
    std::unique_ptr<SoundLookup> lookup_;
    std::unique_ptr<SoundOutput> output_;  // before the engine, which plays into it
    std::string error_;
    std::unique_ptr<AudioEngine> engine_;
};

// When an output named on the command line is opened: at once, so that one that cannot play
// ends the start with its reason (the player), or looked for beside the start as auto is,
// its reason then the sound's error() (the drive's process, which serves on without sound).
enum class NamedOutput { OpenAtOnce, LookFor };

// The one place a drive's sound is made: `cdrom`'s play state played at `mixer`'s levels into
// the output `audio` names, built in `sound`. Auto is always looked for and "none" always
// taken at once; any other as `named` says. A failure only for an output opened at once.
Done makeDriveSound(std::optional<DriveSound>& sound, Cdrom& cdrom, const MixerChip* mixer,
                    const AudioSetting& audio, bool deemphasis, NamedOutput named);

}  // namespace tondel::platform
