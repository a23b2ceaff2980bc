// libpulse's functions that the PulseAudio back end calls, taken from the library once it is
// loaded (sound_libraries.h): the back end calls them as pulse().pa_...().
#pragma once

#include "platform/internal.h"

#include <pulse/error.h>
#include <pulse/mainloop.h>
#include <pulse/stream.h>

#include "platform/shared_library.h"

// clang-format off
#define TONDEL_PULSE_FUNCTIONS(F)                                                           \
    F(pa_mainloop_new) F(pa_mainloop_free) F(pa_mainloop_get_api) F(pa_mainloop_iterate)    \
    F(pa_mainloop_wakeup) F(pa_context_new) F(pa_context_connect) F(pa_context_get_state)   \
    F(pa_context_errno) F(pa_context_disconnect) F(pa_context_unref) F(pa_stream_new)       \
    F(pa_stream_connect_playback) F(pa_stream_get_state)                                    \
    F(pa_stream_set_latency_update_callback) F(pa_stream_set_started_callback)              \
    F(pa_stream_set_underflow_callback) F(pa_stream_write) F(pa_stream_writable_size)       \
    F(pa_stream_drain) F(pa_stream_flush) F(pa_stream_cork) F(pa_stream_update_timing_info) \
    F(pa_stream_get_timing_info) F(pa_stream_get_buffer_attr) F(pa_stream_disconnect)       \
    F(pa_stream_unref) F(pa_operation_cancel) F(pa_operation_unref) F(pa_strerror)
// clang-format on

namespace tondel::platform {

TONDEL_LIBRARY_TABLE(PulseLibrary, TONDEL_PULSE_FUNCTIONS);

// The library, loaded on the first call; its functions are there once pulseLibraryLoads says so.
const PulseLibrary& pulse();

}  // namespace tondel::platform
