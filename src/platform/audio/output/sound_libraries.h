// The sound servers' client libraries are loaded when a sound output is first opened, not
// by the dynamic linker before main(): a player whose drive runs in its own process never
// opens one, and the libraries and the two dozen others they need cost every start several
// milliseconds. The back ends call the libraries' functions as declared in their headers;
// those calls reach the library once loaded, and fail as a missing server or device would
// while it cannot be.
#pragma once

#include "platform/internal.h"

#include <string>

#include "platform/result.h"

namespace tondel::platform {

// Loads the library on first use, or gives the loader's reason why it cannot be.
Done pulseLibraryLoads();
Done alsaLibraryLoads();

}  // namespace tondel::platform
