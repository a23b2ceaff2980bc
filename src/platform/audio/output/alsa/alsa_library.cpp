// libasound loaded on first use. The functions the ALSA back end calls are defined here with
// the declarations of the library's own headers, and pass the call on to the library;
// without it, no device opens.
#include "platform/audio/output/sound_libraries.h"

#ifdef TONDEL_HAVE_ALSA

#include <cerrno>

#include <alsa/asoundlib.h>

#include "platform/audio/output/shared_library.h"

namespace tondel::platform {
namespace {

constexpr const char* kMissing = "the ALSA library (libasound.so.2) cannot be loaded";

struct AlsaLibrary {
    AlsaLibrary() : library("libasound.so.2") {
        errorHandler =
            library.function<decltype(&::snd_lib_error_set_handler)>("snd_lib_error_set_handler");
        open = library.function<decltype(&::snd_pcm_open)>("snd_pcm_open");
        close = library.function<decltype(&::snd_pcm_close)>("snd_pcm_close");
        setParams = library.function<decltype(&::snd_pcm_set_params)>("snd_pcm_set_params");
        writei = library.function<decltype(&::snd_pcm_writei)>("snd_pcm_writei");
        recover = library.function<decltype(&::snd_pcm_recover)>("snd_pcm_recover");
        delay = library.function<decltype(&::snd_pcm_delay)>("snd_pcm_delay");
        drain = library.function<decltype(&::snd_pcm_drain)>("snd_pcm_drain");
        strerror = library.function<decltype(&::snd_strerror)>("snd_strerror");
    }

    SharedLibrary library;
    decltype(&::snd_lib_error_set_handler) errorHandler;
    decltype(&::snd_pcm_open) open;
    decltype(&::snd_pcm_close) close;
    decltype(&::snd_pcm_set_params) setParams;
    decltype(&::snd_pcm_writei) writei;
    decltype(&::snd_pcm_recover) recover;
    decltype(&::snd_pcm_delay) delay;
    decltype(&::snd_pcm_drain) drain;
    decltype(&::snd_strerror) strerror;
};

const AlsaLibrary& library() {
    static const AlsaLibrary loaded;
    return loaded;
}

// nullptr while the library cannot be loaded.
const AlsaLibrary* alsa() {
    return library().library.loaded() ? &library() : nullptr;
}

}  // namespace

Done alsaLibraryLoads() {
    if (alsa() != nullptr) return {};
    return Failure{std::string(kMissing) + " (" + library().library.error() + ")"};
}

}  // namespace tondel::platform

using tondel::platform::alsa;

extern "C" {

int snd_lib_error_set_handler(snd_lib_error_handler_t handler) {
    return alsa() != nullptr ? alsa()->errorHandler(handler) : 0;
}

int snd_pcm_open(snd_pcm_t** pcm, const char* name, snd_pcm_stream_t stream, int mode) {
    return alsa() != nullptr ? alsa()->open(pcm, name, stream, mode) : -ENOENT;
}

int snd_pcm_close(snd_pcm_t* pcm) {
    return alsa() != nullptr ? alsa()->close(pcm) : -ENOENT;
}

int snd_pcm_set_params(snd_pcm_t* pcm, snd_pcm_format_t format, snd_pcm_access_t access,
                       unsigned int channels, unsigned int rate, int soft_resample,
                       unsigned int latency) {
    if (alsa() == nullptr) return -ENOENT;
    return alsa()->setParams(pcm, format, access, channels, rate, soft_resample, latency);
}

snd_pcm_sframes_t snd_pcm_writei(snd_pcm_t* pcm, const void* buffer, snd_pcm_uframes_t size) {
    return alsa() != nullptr ? alsa()->writei(pcm, buffer, size) : -ENOENT;
}

int snd_pcm_recover(snd_pcm_t* pcm, int err, int silent) {
    return alsa() != nullptr ? alsa()->recover(pcm, err, silent) : err;
}

int snd_pcm_delay(snd_pcm_t* pcm, snd_pcm_sframes_t* delayp) {
    return alsa() != nullptr ? alsa()->delay(pcm, delayp) : -ENOENT;
}

int snd_pcm_drain(snd_pcm_t* pcm) {
    return alsa() != nullptr ? alsa()->drain(pcm) : -ENOENT;
}

const char* snd_strerror(int errnum) {
    return alsa() != nullptr ? alsa()->strerror(errnum) : tondel::platform::kMissing;
}

}  // extern "C"

#else

namespace tondel::platform {
Done alsaLibraryLoads() {
    return Failure{"not built in (this build has no ALSA library)"};
}
}  // namespace tondel::platform

#endif
