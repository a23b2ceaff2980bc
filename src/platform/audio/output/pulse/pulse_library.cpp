// libpulse loaded on first use. The functions the PulseAudio back end calls are defined here
// with the declarations of the library's own headers, and pass the call on to the library;
// without it, no main loop, context or stream can be made, and every call fails as a
// missing server would.
#include "platform/audio/output/sound_libraries.h"

#ifdef TONDEL_HAVE_PULSE

#include <pulse/error.h>
#include <pulse/mainloop.h>
#include <pulse/stream.h>

#include "platform/audio/output/shared_library.h"

namespace tondel::platform {
namespace {

constexpr const char* kMissing = "the PulseAudio library (libpulse.so.0) cannot be loaded";

struct PulseLibrary {
    PulseLibrary() : library("libpulse.so.0") {
        mainloopNew = library.function<decltype(&::pa_mainloop_new)>("pa_mainloop_new");
        mainloopFree = library.function<decltype(&::pa_mainloop_free)>("pa_mainloop_free");
        mainloopGetApi = library.function<decltype(&::pa_mainloop_get_api)>("pa_mainloop_get_api");
        mainloopIterate = library.function<decltype(&::pa_mainloop_iterate)>("pa_mainloop_iterate");
        mainloopWakeup = library.function<decltype(&::pa_mainloop_wakeup)>("pa_mainloop_wakeup");
        contextNew = library.function<decltype(&::pa_context_new)>("pa_context_new");
        contextConnect = library.function<decltype(&::pa_context_connect)>("pa_context_connect");
        contextGetState =
            library.function<decltype(&::pa_context_get_state)>("pa_context_get_state");
        contextErrno = library.function<decltype(&::pa_context_errno)>("pa_context_errno");
        contextDisconnect =
            library.function<decltype(&::pa_context_disconnect)>("pa_context_disconnect");
        contextUnref = library.function<decltype(&::pa_context_unref)>("pa_context_unref");
        streamNew = library.function<decltype(&::pa_stream_new)>("pa_stream_new");
        streamConnectPlayback =
            library.function<decltype(&::pa_stream_connect_playback)>("pa_stream_connect_playback");
        streamGetState = library.function<decltype(&::pa_stream_get_state)>("pa_stream_get_state");
        streamSetLatencyUpdateCallback =
            library.function<decltype(&::pa_stream_set_latency_update_callback)>(
                "pa_stream_set_latency_update_callback");
        streamSetStartedCallback = library.function<decltype(&::pa_stream_set_started_callback)>(
            "pa_stream_set_started_callback");
        streamSetUnderflowCallback =
            library.function<decltype(&::pa_stream_set_underflow_callback)>(
                "pa_stream_set_underflow_callback");
        streamWrite = library.function<decltype(&::pa_stream_write)>("pa_stream_write");
        streamWritableSize =
            library.function<decltype(&::pa_stream_writable_size)>("pa_stream_writable_size");
        streamDrain = library.function<decltype(&::pa_stream_drain)>("pa_stream_drain");
        streamFlush = library.function<decltype(&::pa_stream_flush)>("pa_stream_flush");
        streamCork = library.function<decltype(&::pa_stream_cork)>("pa_stream_cork");
        streamUpdateTimingInfo = library.function<decltype(&::pa_stream_update_timing_info)>(
            "pa_stream_update_timing_info");
        streamGetTimingInfo =
            library.function<decltype(&::pa_stream_get_timing_info)>("pa_stream_get_timing_info");
        streamGetBufferAttr =
            library.function<decltype(&::pa_stream_get_buffer_attr)>("pa_stream_get_buffer_attr");
        streamDisconnect =
            library.function<decltype(&::pa_stream_disconnect)>("pa_stream_disconnect");
        streamUnref = library.function<decltype(&::pa_stream_unref)>("pa_stream_unref");
        operationCancel = library.function<decltype(&::pa_operation_cancel)>("pa_operation_cancel");
        operationUnref = library.function<decltype(&::pa_operation_unref)>("pa_operation_unref");
        strerror = library.function<decltype(&::pa_strerror)>("pa_strerror");
    }

    SharedLibrary library;
    decltype(&::pa_mainloop_new) mainloopNew;
    decltype(&::pa_mainloop_free) mainloopFree;
    decltype(&::pa_mainloop_get_api) mainloopGetApi;
    decltype(&::pa_mainloop_iterate) mainloopIterate;
    decltype(&::pa_mainloop_wakeup) mainloopWakeup;
    decltype(&::pa_context_new) contextNew;
    decltype(&::pa_context_connect) contextConnect;
    decltype(&::pa_context_get_state) contextGetState;
    decltype(&::pa_context_errno) contextErrno;
    decltype(&::pa_context_disconnect) contextDisconnect;
    decltype(&::pa_context_unref) contextUnref;
    decltype(&::pa_stream_new) streamNew;
    decltype(&::pa_stream_connect_playback) streamConnectPlayback;
    decltype(&::pa_stream_get_state) streamGetState;
    decltype(&::pa_stream_set_latency_update_callback) streamSetLatencyUpdateCallback;
    decltype(&::pa_stream_set_started_callback) streamSetStartedCallback;
    decltype(&::pa_stream_set_underflow_callback) streamSetUnderflowCallback;
    decltype(&::pa_stream_write) streamWrite;
    decltype(&::pa_stream_writable_size) streamWritableSize;
    decltype(&::pa_stream_drain) streamDrain;
    decltype(&::pa_stream_flush) streamFlush;
    decltype(&::pa_stream_cork) streamCork;
    decltype(&::pa_stream_update_timing_info) streamUpdateTimingInfo;
    decltype(&::pa_stream_get_timing_info) streamGetTimingInfo;
    decltype(&::pa_stream_get_buffer_attr) streamGetBufferAttr;
    decltype(&::pa_stream_disconnect) streamDisconnect;
    decltype(&::pa_stream_unref) streamUnref;
    decltype(&::pa_operation_cancel) operationCancel;
    decltype(&::pa_operation_unref) operationUnref;
    decltype(&::pa_strerror) strerror;
};

const PulseLibrary& library() {
    static const PulseLibrary loaded;
    return loaded;
}

// nullptr while the library cannot be loaded.
const PulseLibrary* pulse() {
    return library().library.loaded() ? &library() : nullptr;
}

}  // namespace

Done pulseLibraryLoads() {
    if (pulse() != nullptr) return {};
    return Failure{std::string(kMissing) + " (" + library().library.error() + ")"};
}

}  // namespace tondel::platform

using tondel::platform::pulse;

extern "C" {

pa_mainloop* pa_mainloop_new() {
    return pulse() != nullptr ? pulse()->mainloopNew() : nullptr;
}

void pa_mainloop_free(pa_mainloop* m) {
    if (pulse() != nullptr) pulse()->mainloopFree(m);
}

pa_mainloop_api* pa_mainloop_get_api(pa_mainloop* m) {
    return pulse() != nullptr ? pulse()->mainloopGetApi(m) : nullptr;
}

int pa_mainloop_iterate(pa_mainloop* m, int block, int* retval) {
    return pulse() != nullptr ? pulse()->mainloopIterate(m, block, retval) : -1;
}

void pa_mainloop_wakeup(pa_mainloop* m) {
    if (pulse() != nullptr) pulse()->mainloopWakeup(m);
}

pa_context* pa_context_new(pa_mainloop_api* mainloop, const char* name) {
    return pulse() != nullptr ? pulse()->contextNew(mainloop, name) : nullptr;
}

int pa_context_connect(pa_context* c, const char* server, pa_context_flags_t flags,
                       const pa_spawn_api* api) {
    return pulse() != nullptr ? pulse()->contextConnect(c, server, flags, api) : -1;
}

pa_context_state_t pa_context_get_state(const pa_context* c) {
    return pulse() != nullptr ? pulse()->contextGetState(c) : PA_CONTEXT_FAILED;
}

int pa_context_errno(const pa_context* c) {
    return pulse() != nullptr ? pulse()->contextErrno(c) : PA_ERR_NOTSUPPORTED;
}

void pa_context_disconnect(pa_context* c) {
    if (pulse() != nullptr) pulse()->contextDisconnect(c);
}

void pa_context_unref(pa_context* c) {
    if (pulse() != nullptr) pulse()->contextUnref(c);
}

pa_stream* pa_stream_new(pa_context* c, const char* name, const pa_sample_spec* ss,
                         const pa_channel_map* map) {
    return pulse() != nullptr ? pulse()->streamNew(c, name, ss, map) : nullptr;
}

int pa_stream_connect_playback(pa_stream* s, const char* dev, const pa_buffer_attr* attr,
                               pa_stream_flags_t flags, const pa_cvolume* volume,
                               pa_stream* sync_stream) {
    return pulse() != nullptr
               ? pulse()->streamConnectPlayback(s, dev, attr, flags, volume, sync_stream)
               : -1;
}

pa_stream_state_t pa_stream_get_state(const pa_stream* s) {
    return pulse() != nullptr ? pulse()->streamGetState(s) : PA_STREAM_FAILED;
}

void pa_stream_set_latency_update_callback(pa_stream* s, pa_stream_notify_cb_t cb, void* userdata) {
    if (pulse() != nullptr) pulse()->streamSetLatencyUpdateCallback(s, cb, userdata);
}

void pa_stream_set_started_callback(pa_stream* s, pa_stream_notify_cb_t cb, void* userdata) {
    if (pulse() != nullptr) pulse()->streamSetStartedCallback(s, cb, userdata);
}

void pa_stream_set_underflow_callback(pa_stream* s, pa_stream_notify_cb_t cb, void* userdata) {
    if (pulse() != nullptr) pulse()->streamSetUnderflowCallback(s, cb, userdata);
}

int pa_stream_write(pa_stream* s, const void* data, size_t nbytes, pa_free_cb_t free_cb,
                    int64_t offset, pa_seek_mode_t seek) {
    return pulse() != nullptr ? pulse()->streamWrite(s, data, nbytes, free_cb, offset, seek) : -1;
}

size_t pa_stream_writable_size(const pa_stream* s) {
    return pulse() != nullptr ? pulse()->streamWritableSize(s) : static_cast<size_t>(-1);
}

pa_operation* pa_stream_drain(pa_stream* s, pa_stream_success_cb_t cb, void* userdata) {
    return pulse() != nullptr ? pulse()->streamDrain(s, cb, userdata) : nullptr;
}

pa_operation* pa_stream_flush(pa_stream* s, pa_stream_success_cb_t cb, void* userdata) {
    return pulse() != nullptr ? pulse()->streamFlush(s, cb, userdata) : nullptr;
}

pa_operation* pa_stream_cork(pa_stream* s, int b, pa_stream_success_cb_t cb, void* userdata) {
    return pulse() != nullptr ? pulse()->streamCork(s, b, cb, userdata) : nullptr;
}

pa_operation* pa_stream_update_timing_info(pa_stream* s, pa_stream_success_cb_t cb,
                                           void* userdata) {
    return pulse() != nullptr ? pulse()->streamUpdateTimingInfo(s, cb, userdata) : nullptr;
}

const pa_timing_info* pa_stream_get_timing_info(pa_stream* s) {
    return pulse() != nullptr ? pulse()->streamGetTimingInfo(s) : nullptr;
}

const pa_buffer_attr* pa_stream_get_buffer_attr(pa_stream* s) {
    return pulse() != nullptr ? pulse()->streamGetBufferAttr(s) : nullptr;
}

int pa_stream_disconnect(pa_stream* s) {
    return pulse() != nullptr ? pulse()->streamDisconnect(s) : -1;
}

void pa_stream_unref(pa_stream* s) {
    if (pulse() != nullptr) pulse()->streamUnref(s);
}

void pa_operation_cancel(pa_operation* o) {
    if (pulse() != nullptr) pulse()->operationCancel(o);
}

void pa_operation_unref(pa_operation* o) {
    if (pulse() != nullptr) pulse()->operationUnref(o);
}

const char* pa_strerror(int error) {
    return pulse() != nullptr ? pulse()->strerror(error) : tondel::platform::kMissing;
}

}  // extern "C"

#else

namespace tondel::platform {
Done pulseLibraryLoads() {
    return Failure{"not built in (this build has no libpulse library)"};
}
}  // namespace tondel::platform

#endif
