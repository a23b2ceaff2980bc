// libcurl's functions that the HTTP GET calls, taken from the library when the first look-up
// asks (it and the two dozen libraries it needs would otherwise be loaded by every start of
// either program). Its header's type-checking macros are left out: they would stand for the
// members' names.
#pragma once

#include "platform/internal.h"

#ifndef CURL_DISABLE_TYPECHECK
#define CURL_DISABLE_TYPECHECK
#endif
#include <curl/curl.h>

#include "platform/shared_library.h"

// clang-format off
#define TONDEL_CURL_FUNCTIONS(F)                                                   \
    F(curl_global_init) F(curl_easy_init) F(curl_easy_setopt) F(curl_easy_perform) \
    F(curl_easy_getinfo) F(curl_easy_strerror) F(curl_easy_cleanup)
// clang-format on

namespace tondel::platform {

TONDEL_LIBRARY_TABLE(CurlLibrary, TONDEL_CURL_FUNCTIONS);

inline constexpr const char* kCurlSoname = "libcurl.so.4";

}  // namespace tondel::platform
