// libasound loaded on first use.
#include "platform/audio/output/sound_libraries.h"

#ifdef TONDEL_HAVE_ALSA

#include "platform/audio/output/alsa/alsa_library.h"

namespace tondel::platform {

// Returns the function table without reporting a failed load, so alsaLibraryLoads has to return
// true before any function in it is called.
const AlsaLibrary& alsa() {
    return loadedLibrary<AlsaLibrary>("libasound.so.2");
}

bool alsaLibraryLoads(std::string& reason) {
    const Done opened = alsa().opened("the ALSA library");
    // On success `reason` keeps whatever the caller had in it.
    if (!opened) reason = opened.error();
    return opened.ok();
}

}  // namespace tondel::platform

#else

namespace tondel::platform {
bool alsaLibraryLoads(std::string& reason) {
    reason = "not built in (this build has no ALSA library)";
    return false;
}
}  // namespace tondel::platform

#endif
