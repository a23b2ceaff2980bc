// The day clock in BIOS ticks of about 55 ms, which paces waits and time-outs, and the
// time of day and the date, which follow the wall clock.
#include <cmath>
#include <cstdio>

#include "platform/console/console.h"
#include "platform/console/console_state.h"
#include "platform/console/wakeups.h"

namespace tondel {
namespace {

constexpr std::int64_t kDayHundredths = 8'640'000;

// Hundredths, rounded down, as the clock of the machine reports them at a time of the day clock.
std::int64_t hundredthsAt(std::int64_t msSinceMidnight) {
    const double ticks = std::floor(static_cast<double>(msSinceMidnight) / platform::kTickMs);
    return static_cast<std::int64_t>(std::floor(ticks * platform::kTickMs / 10.0));
}

// The first time of the day clock at which it shows at least `hundredths`.
std::int64_t firstDayClockMsShowing(std::int64_t hundredths) {
    auto tick = static_cast<std::int64_t>(
        std::ceil(static_cast<double>(hundredths) * 10.0 / platform::kTickMs));
    const auto at = [](std::int64_t t) {
        return static_cast<std::int64_t>(std::ceil(static_cast<double>(t) * platform::kTickMs));
    };
    // Guard the floating-point estimate with the clock's own arithmetic.
    while (tick > 0 && hundredthsAt(at(tick - 1)) >= hundredths) --tick;
    while (hundredthsAt(at(tick)) < hundredths) ++tick;
    return at(tick);
}

}  // namespace

double DAYSECONDS() {
    return static_cast<double>(hundredthsAt(platform::console().dayClockMs())) / 100.0;
}

void dayClockDue(double daySeconds) {
    const std::int64_t hundredths = std::llround(daySeconds * 100) % kDayHundredths;
    platform::wakeForEventAtDayClockMs(firstDayClockMsShowing(hundredths));
}

std::string DAYTIME() {
    const std::int64_t seconds = platform::console().frontEnd().now().msSinceMidnight / 1000;
    platform::wakeToShowAtWallMs((seconds + 1) * 1000 % (std::int64_t{24} * 3600 * 1000));
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", static_cast<int>(seconds / 3600 % 24),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return buffer;
}

Date TODAY() {
    const platform::WallTime now = platform::console().frontEnd().now();
    platform::wakeToShowAtWallMs(0);  // the next midnight
    return Date{now.year, now.month, now.day};
}

std::string DTOC(const Date& date) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d/%02d/%02d", date.month % 100, date.day % 100,
                  date.year % 100);
    return buffer;
}

}  // namespace tondel
