// Interval timers of the toolkit module BOUTONS: one mark, TimerStart, on the day clock,
// and intervals in milliseconds counted in clock ticks of 55 ms, rounded up.
#include <cmath>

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
    return ticksUp(elapsedMs(start.value_or(TimerStart()))) >= ticksUp(interval);
}

// Sleeps tick by tick until the interval since the mark has passed.
void TAC(long interval) {
    PROC();
    while (!TOC(interval)) waitForNextTick();
}

void TICTAC(long interval) {
    PROC();
    TIC();
    TAC(interval);
}

}  // namespace tondel
