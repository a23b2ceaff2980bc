// A line written says how many like it were held back before it, so that the lines and
// their counts add up to every event.
#include "platform/drive/rate_limited_log.h"

#include <utility>

namespace tondel::platform {

RateLimitedLog::RateLimitedLog(std::ostream& log, std::function<std::int64_t()> clockMs,
                               std::int64_t everyMs)
    : log_(log), clockMs_(std::move(clockMs)), everyMs_(everyMs) {}

RateLimitedLog::~RateLimitedLog() {
    if (held_ == 0) return;
    log_ << lastHeld_;
    if (held_ > 1) log_ << " (" << held_ - 1 << " more like it not logged)";
    log_ << '\n';
}

void RateLimitedLog::write(const std::string& line) {
    const std::int64_t now = clockMs_();
    if (writtenAtMs_ && now - *writtenAtMs_ < everyMs_) {
        ++held_;
        lastHeld_ = line;
        return;
    }
    writtenAtMs_ = now;
    log_ << line;
    if (held_ > 0) log_ << " (" << held_ << " more like it not logged)";
    log_ << '\n';
    held_ = 0;
}

}  // namespace tondel::platform
