// The sound servers' client libraries are loaded when a sound output is first opened, not
// by the dynamic linker before main(): a player whose drive runs in its own process never
// opens one, and the libraries and the two dozen others they need cost every start several
// milliseconds. The back ends call the functions through the library's table (pulse(),
// alsa()), and only after the library is known to load.
#pragma once

#include "platform/internal.h"

#include <string>

#include "platform/result.h"

namespace tondel::platform {

// Loads the library on first use, or gives the loader's reason why it cannot be.
Done pulseLibraryLoads();
Done alsaLibraryLoads();

}  // namespace tondel::platform
