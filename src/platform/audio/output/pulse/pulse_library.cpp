// libpulse loaded on first use.
#include "platform/audio/output/sound_libraries.h"

#ifdef TONDEL_HAVE_PULSE

#include "platform/audio/output/pulse/pulse_library.h"

namespace tondel::platform {

// Both functions go through one table: pulse() hands it out unchecked, and pulseLibraryLoads asks
// it whether the library opened.
const PulseLibrary& pulse() {
    return loadedLibrary<PulseLibrary>("libpulse.so.0");
}

bool pulseLibraryLoads(std::string& reason) {
    const Done opened = pulse().opened("the PulseAudio library");
    if (!opened) reason = opened.error();
    return opened.ok();
}

}  // namespace tondel::platform

#else

namespace tondel::platform {
// Keeps the symbol defined without libpulse, so callers still link and get a reason.
bool pulseLibraryLoads(std::string& reason) {
    reason = "not built in (this build has no libpulse library)";
    return false;
}
}  // namespace tondel::platform

#endif
