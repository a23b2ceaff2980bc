/*
 * Reads the system's monotonic clock and reduces it to whole milliseconds, dropping the remainder.
 */
#include "platform/clock.h"

#include <time.h>

namespace tondel::platform {

std::int64_t monotonicClockMs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

}  // namespace tondel::platform
