// libpulse-simple (and libpulse, which it needs) loaded on first use. The functions the
// PulseAudio back end calls are defined here with the declarations of the library's own
// headers, and pass the call on to the library; without it, a stream cannot be made.
#include "platform/sound/sound_libraries.h"

#ifdef TONDEL_HAVE_PULSE

#include <pulse/error.h>
#include <pulse/simple.h>

#include "platform/sound/shared_library.h"

namespace tondel::platform {
namespace {

// Defines seven pa_ functions with C linkage, so code written against the PulseAudio headers links
// to these and not to the library itself. Each call goes on through a pointer in one PulseLibrary
// table, built by whichever call comes first. A forwarder asks pulse() before it uses a pointer,
// and on nullptr gives a failure result of its own or does nothing.
constexpr const char* kMissing = "the PulseAudio library (libpulse-simple.so.0) cannot be loaded";

// Once one name is missing, SharedLibrary drops its handle, so the later look-ups give nullptr too
// and error() keeps the first missing name. After the constructor, loaded() therefore means that
// all seven pointers are set.
struct PulseLibrary {
    PulseLibrary() : library("libpulse-simple.so.0") {
        simpleNew = library.function<decltype(&::pa_simple_new)>("pa_simple_new");
        simpleFree = library.function<decltype(&::pa_simple_free)>("pa_simple_free");
        simpleWrite = library.function<decltype(&::pa_simple_write)>("pa_simple_write");
        simpleDrain = library.function<decltype(&::pa_simple_drain)>("pa_simple_drain");
        simpleLatency =
            library.function<decltype(&::pa_simple_get_latency)>("pa_simple_get_latency");
        // This function and the next live in libpulse; dlsym still finds them through this handle,
        // since it also searches the libraries that libpulse-simple depends on.
        strerror = library.function<decltype(&::pa_strerror)>("pa_strerror");
        usecToBytes = library.function<decltype(&::pa_usec_to_bytes)>("pa_usec_to_bytes");
    }

    SharedLibrary library;
    decltype(&::pa_simple_new) simpleNew;
    decltype(&::pa_simple_free) simpleFree;
    decltype(&::pa_simple_write) simpleWrite;
    decltype(&::pa_simple_drain) simpleDrain;
    decltype(&::pa_simple_get_latency) simpleLatency;
    decltype(&::pa_strerror) strerror;
    decltype(&::pa_usec_to_bytes) usecToBytes;
};

// The local static is constructed once even when threads race to it, so no lock is needed; a load
// that failed is not tried again in this process.
const PulseLibrary& library() {
    static const PulseLibrary loaded;
    return loaded;
}

// nullptr while the library cannot be loaded.
const PulseLibrary* pulse() {
    return library().library.loaded() ? &library() : nullptr;
}

}  // namespace

// reason is written only on failure. If the library lacked pa_strerror, it would end in
// "(libpulse-simple.so.0 has no pa_strerror)".
bool pulseLibraryLoads(std::string& reason) {
    if (pulse() != nullptr) return true;
    reason = std::string(kMissing) + " (" + library().library.error() + ")";
    return false;
}

}  // namespace tondel::platform

using tondel::platform::pulse;

extern "C" {

pa_simple* pa_simple_new(const char* server, const char* name, pa_stream_direction_t dir,
                         const char* dev, const char* stream_name, const pa_sample_spec* ss,
                         const pa_channel_map* map, const pa_buffer_attr* attr, int* error) {
    if (pulse() == nullptr) {
        // PulseOutput passes this code to pa_strerror, which ignores it while the library is
        // absent and returns kMissing, so the message names the library.
        if (error != nullptr) *error = PA_ERR_NOTSUPPORTED;
        return nullptr;
    }
    return pulse()->simpleNew(server, name, dir, dev, stream_name, ss, map, attr, error);
}

void pa_simple_free(pa_simple* s) {
    // Without the library no stream was ever made, so there is nothing to free.
    if (pulse() != nullptr) pulse()->simpleFree(s);
}

int pa_simple_write(pa_simple* s, const void* data, size_t bytes, int* error) {
    // sendPiece takes a negative result as a failed write.
    return pulse() != nullptr ? pulse()->simpleWrite(s, data, bytes, error) : -1;
}

int pa_simple_drain(pa_simple* s, int* error) {
    return pulse() != nullptr ? pulse()->simpleDrain(s, error) : -1;
}

pa_usec_t pa_simple_get_latency(pa_simple* s, int* error) {
    // The largest pa_usec_t is the API's own error mark; delayFrames then counts just the frames
    // it still holds.
    return pulse() != nullptr ? pulse()->simpleLatency(s, error) : static_cast<pa_usec_t>(-1);
}

const char* pa_strerror(int error) {
    return pulse() != nullptr ? pulse()->strerror(error) : tondel::platform::kMissing;
}

size_t pa_usec_to_bytes(pa_usec_t t, const pa_sample_spec* spec) {
    // PulseOutput::open calls this before pa_simple_new, so it can run without the library; the 0
    // has no effect, as opening the stream then fails.
    return pulse() != nullptr ? pulse()->usecToBytes(t, spec) : 0;
}

}  // extern "C"

#else

namespace tondel::platform {
bool pulseLibraryLoads(std::string& reason) {
    reason = "not built in (this build has no libpulse-simple library)";
    return false;
}
}  // namespace tondel::platform

#endif
