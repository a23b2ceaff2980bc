// sd-bus's functions that the media controls call, taken from libsystemd when the drive
// first connects to the session bus (the library is not loaded by either program's start). The
// vtables' format, a datum of the library's, is looked up as its functions are.
#pragma once

#include "platform/internal.h"

#include <systemd/sd-bus.h>

#include "platform/shared_library.h"

// clang-format off
#define TONDEL_SD_BUS_FUNCTIONS(F)                                                          \
    F(sd_bus_open_user) F(sd_bus_add_object_vtable) F(sd_bus_request_name) F(sd_bus_get_fd) \
    F(sd_bus_get_events) F(sd_bus_get_timeout) F(sd_bus_process)                            \
    F(sd_bus_emit_properties_changed_strv) F(sd_bus_emit_signal) F(sd_bus_slot_unref)       \
    F(sd_bus_flush_close_unref) F(sd_bus_reply_method_return) F(sd_bus_error_set)           \
    F(sd_bus_message_get_member) F(sd_bus_message_read) F(sd_bus_message_append)            \
    F(sd_bus_message_open_container) F(sd_bus_message_close_container)                      \
    F(sd_bus_object_vtable_format)
// clang-format on

namespace tondel::platform {

TONDEL_LIBRARY_TABLE(SdBusLibrary, TONDEL_SD_BUS_FUNCTIONS);

inline constexpr const char* kSdBusSoname = "libsystemd.so.0";

}  // namespace tondel::platform
