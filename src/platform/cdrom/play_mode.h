// How a hardware drive plays (--play) and how its digital play reads (--read).
#pragma once

#include "platform/internal.h"

namespace tondel::platform {

// In the order the options list their words.
enum class PlayMode { Digital, Analog };  // through our sound, or the drive's own
enum class ReadMode { Plain, Paranoia };  // each sector once, or checked and re-read

}  // namespace tondel::platform
