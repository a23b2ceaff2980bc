// The sound libraries opened on first use, and why one cannot be.
#include "platform/audio/output/sound_libraries.h"

#ifdef TONDEL_HAVE_PULSE
#include "platform/audio/output/pulse_library.h"
#endif
#ifdef TONDEL_HAVE_ALSA
#include "platform/audio/output/alsa_library.h"
#endif
#include "platform/shared_library.h"

namespace tondel::platform {
namespace {

// With both libraries built in, neither caller below is compiled, which would otherwise draw an
// unused-function warning.
[[maybe_unused]] Done notBuiltIn(const char* library) {
    return Failure{"not built in (this build has no " + std::string(library) + " library)"};
}

}  // namespace

#ifdef TONDEL_HAVE_PULSE
const PulseLibrary& pulse() {
    return loadedLibrary<PulseLibrary>("libpulse.so.0");
}
#endif
#ifdef TONDEL_HAVE_ALSA
const AlsaLibrary& alsa() {
    return loadedLibrary<AlsaLibrary>("libasound.so.2");
}
#endif

// Defined in every build, so that the registry's row can point at it without an #ifdef; only the
// body depends on the build. Calling pulse() here is also what triggers the first load.
Done pulseLibraryLoads() {
#ifdef TONDEL_HAVE_PULSE
    return pulse().opened("the PulseAudio library");
#else
    return notBuiltIn("libpulse");
#endif
}

Done alsaLibraryLoads() {
#ifdef TONDEL_HAVE_ALSA
    return alsa().opened("the ALSA library");
#else
    return notBuiltIn("ALSA");
#endif
}

}  // namespace tondel::platform
