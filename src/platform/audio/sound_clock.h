// The drive's play clock while its sound is on: the audio thread says which sample of the
// current play is heard now, so the Q-channel shows what the listener hears.
#pragma once

#include "platform/internal.h"

#include <cstdint>

namespace tondel::platform {

struct HeardPosition {
    enum class Kind {
        NoSound,  // no sound output: the drive keeps time by its own clock
        Pending,  // the sound of this play state is not heard yet: the drive holds still
        Heard,    // `sample` (absolute, 588 a frame) of this play state is heard now
    };
    Kind kind = Kind::NoSound;
    std::int64_t sample = 0;
};

class SoundClock {
  public:
    virtual ~SoundClock() = default;
    // For the play state of the given generation (PlayState::generation). Safe to call from the
    // drive's thread while the audio thread runs.
    virtual HeardPosition heard(std::uint64_t generation) = 0;
};

}  // namespace tondel::platform
