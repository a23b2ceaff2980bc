// The play mode the player shows on its screen, read back from the text screen as a
// resident program of its time read video memory: the drive's media controls show it
// (Repeat, Shuffle) without the player being asked. The mode's line is row 6, columns
// 51-60, inside the main panel's Status box.
#pragma once

#include "platform/internal.h"

#include <cstdint>
#include <optional>

#include "platform/console/screen.h"

namespace tondel::platform {

// What the media controls make of a play mode: neither, Repeat, or Shuffle.
enum class ShownPlayMode : std::int64_t { Other = 0, Repeat = 1, Shuffle = 2 };

// The mode the screen shows; nullopt when the mode's cells show no mode (a window over
// them, or no panel yet).
std::optional<ShownPlayMode> shownPlayMode(const Screen& screen);

}  // namespace tondel::platform
