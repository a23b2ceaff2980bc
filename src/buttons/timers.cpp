// Interval timers of the toolkit module BOUTONS: one mark, TimerStart, on the day clock,
// and intervals in milliseconds counted in clock ticks of 55 ms, rounded up.
#include <cmath>
#include <cstdlib>

#include "buttons/buttons.h"
#include "platform/console/console.h"
#include "platform/trace.h"

namespace tondel {
namespace {

constexpr long long kTickMs = 55;
constexpr long long kDayMs = 86'400'000;

long long ticksUp(long long ms) {
    return ms / kTickMs + (ms % kTickMs > 0 ? 1 : 0);
}

// Both clock values are whole hundredths; rounding keeps floating point from losing one.
long long elapsedMs(double start) {
    long long elapsed = std::llround((DAYSECONDS() - start) * 100) * 10;
    if (elapsed < 0) elapsed += kDayMs;  // the clock passed midnight since the start
    return elapsed;
}

// The first clock reading at which an interval of `needed` ticks has passed since start:
// elapsed must exceed 55 ms a tick for all but the last, and the clock counts hundredths.
double dueAt(double start, long long needed) {
    const long long hundredths = std::llround(start * 100) + (kTickMs * (needed - 1)) / 10 + 1;
    return static_cast<double>(hundredths) / 100.0;
}

}  // namespace

double& TimerStart() {
    static double start = 0;
    return start;
}

void TIC() {
    PROC();
    TimerStart() = DAYSECONDS();
}

bool TOC(long interval, std::optional<double> start) {
    PROC();
    const double from = start.value_or(TimerStart());
    const long long needed = ticksUp(interval);
    const bool passed = ticksUp(elapsedMs(from)) >= needed;
    // Tell the clock when the answer turns, so that a wait need not return before then.
    if (!passed) dayClockDue(dueAt(from, needed));
    return passed;
}

// Sleeps until the interval since the mark has passed.
void TAC(long interval) {
    PROC();
    while (!TOC(interval)) waitForChange();
}

void TICTAC(long interval) {
    PROC();
    TIC();
    TAC(interval);
}

}  // namespace tondel
