// Log lines that others can cause without bound (connections refused or dropped, a drive out
// of descriptors): one kind is written at most once a period, so a loop of connections does
// not fill the drive's log. The lines held back are counted, and the count is said on the
// next line written, or when the log is let go.
#pragma once

#include "platform/internal.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace tondel::platform {

class RateLimitedLog {
  public:
    RateLimitedLog(std::ostream& log, std::function<std::int64_t()> clockMs,
                   std::int64_t everyMs = 1000);
    ~RateLimitedLog();
    RateLimitedLog(const RateLimitedLog&) = delete;
    RateLimitedLog& operator=(const RateLimitedLog&) = delete;

    // Writes `line` (without its line break), or counts it when one was written too lately.
    void write(const std::string& line);

  private:
    std::ostream& log_;
    std::function<std::int64_t()> clockMs_;
    std::int64_t everyMs_;
    std::optional<std::int64_t> writtenAtMs_;
    std::int64_t held_ = 0;
    std::string lastHeld_;
};

}  // namespace tondel::platform
