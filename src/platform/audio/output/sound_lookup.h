// The sound output an --audio setting names, looked for on a thread of its own: with auto,
// loading the sound libraries, trying the sound server and reading ALSA's configuration takes
// some 10 ms, which a start-up need not wait for, since nothing plays before a key is pressed.
#pragma once

#include "platform/internal.h"

#include <memory>
#include <string>
#include <thread>

#include "platform/audio/output/sound_outputs.h"

namespace tondel::platform {

class SoundLookup {
  public:
    // Starts looking at once.
    explicit SoundLookup(AudioSetting setting);
    ~SoundLookup();  // waits for a look-up still running
    SoundLookup(const SoundLookup&) = delete;
    SoundLookup& operator=(const SoundLookup&) = delete;

    // Readable once the look-up has ended, for a loop that polls (-1 if none could be made:
    // then only take() tells).
    int endedDescriptor() const { return ended_; }
    // What openSoundOutput gave, waiting for the look-up to end; once only.
    Result<std::unique_ptr<SoundOutput>> take();

  private:
    int ended_ = -1;
    Result<std::unique_ptr<SoundOutput>> found_ = Failure{"the sound output was taken already"};
    std::thread thread_;
};

}  // namespace tondel::platform
