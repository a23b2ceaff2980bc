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

[[maybe_unused]] bool loads(const Done& opened, std::string& reason) {
    if (!opened) reason = opened.error();
    return opened.ok();
}

[[maybe_unused]] bool notBuiltIn(const char* library, std::string& reason) {
    reason = "not built in (this build has no " + std::string(library) + " library)";
    return false;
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

bool pulseLibraryLoads(std::string& reason) {
#ifdef TONDEL_HAVE_PULSE
    return loads(pulse().opened("the PulseAudio library"), reason);
#else
    return notBuiltIn("libpulse", reason);
#endif
}

bool alsaLibraryLoads(std::string& reason) {
#ifdef TONDEL_HAVE_ALSA
    return loads(alsa().opened("the ALSA library"), reason);
#else
    return notBuiltIn("ALSA", reason);
#endif
}

}  // namespace tondel::platform
