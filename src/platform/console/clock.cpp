// The day clock in BIOS ticks of about 55 ms, which paces waits and time-outs, and the
// time of day and the date, which follow the wall clock.
#include <cmath>
#include <cstdio>

#include "platform/console/console.h"
#include "platform/console/console_state.h"

namespace tondel {

double DAYSECONDS() {
    const auto ms = static_cast<double>(platform::console().dayClockMs());
    const double ticks = std::floor(ms / platform::kTickMs);
    // Hundredths, rounded down, as the clock of the machine reports them.
    return std::floor(ticks * platform::kTickMs / 10.0) / 100.0;
}

std::string DAYTIME() {
    const std::int64_t seconds = platform::console().frontEnd().now().msSinceMidnight / 1000;
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", static_cast<int>(seconds / 3600 % 24),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return buffer;
}

Date TODAY() {
    const platform::WallTime now = platform::console().frontEnd().now();
    return Date{now.year, now.month, now.day};
}

std::string DTOC(const Date& date) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d/%02d/%02d", date.month % 100, date.day % 100,
                  date.year % 100);
    return buffer;
}

}  // namespace tondel
