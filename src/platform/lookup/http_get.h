// One HTTP GET for the title look-ups, through libcurl (loaded when first needed): bounded in time
// and size, and abandoned at once when the caller stops it. Builds without libcurl have none.
#pragma once

#include "platform/internal.h"

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/result.h"

namespace tondel::platform {

struct HttpAnswer {
    long status = 0;    // the HTTP status; 0 when no answer came
    std::string body;   // at most kLargestHttpBody bytes
    std::string error;  // one line, when no answer came
    bool timedOut = false;
};

inline constexpr std::size_t kLargestHttpBody = std::size_t{4} << 20;

// Whether this build can ask a server at all.
bool httpBuiltIn();
// Whether it can now: libcurl is loaded on the first call; else why not, in one line.
Done httpUsable();

// GETs `url` (http or https; up to three redirects) with the User-Agent given, giving up
// after `timeoutMs` or once `stop` is set.
HttpAnswer httpGet(const std::string& url, const std::string& userAgent, std::int64_t timeoutMs,
                   const std::atomic<bool>& stop);

}  // namespace tondel::platform
