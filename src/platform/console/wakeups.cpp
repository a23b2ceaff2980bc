// The readers' notes to the installed console's waits, and the clock-tick grid they are
// rounded to.
#include "platform/console/wakeups.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/console/console.h"
#include "platform/console/console_state.h"

namespace tondel::platform {
namespace {

constexpr std::int64_t kDayMs = 86'400'000;

std::int64_t tickMs(std::int64_t tick) {
    return static_cast<std::int64_t>(std::ceil(static_cast<double>(tick) * kTickMs));
}

// The first tick of the day's grid at or after dayMs, counting on past midnight.
std::int64_t gridAtOrAfter(std::int64_t dayMs) {
    const auto tick = static_cast<std::int64_t>(std::floor(static_cast<double>(dayMs) / kTickMs));
    return tickMs(tick) >= dayMs ? tickMs(tick) : tickMs(tick + 1);
}

std::int64_t monotonicIn(std::int64_t delayMs) {
    return console().frontEnd().monotonicMs() + std::max<std::int64_t>(delayMs, 0);
}

// The monotonic time at which a clock that reads `now` reaches `msSinceMidnight`.
std::int64_t monotonicAt(std::int64_t msSinceMidnight, std::int64_t now) {
    const std::int64_t due = msSinceMidnight > now ? msSinceMidnight : msSinceMidnight + kDayMs;
    return console().frontEnd().monotonicMs() + (due - now);
}

}  // namespace

std::int64_t tickAtOrAfter(std::int64_t dayMs) {
    // The clock restarts its ticks at midnight; the tick that crosses it is the last one of
    // the old day's grid.
    const std::int64_t crossing = gridAtOrAfter(kDayMs);
    if (dayMs > crossing) return kDayMs + tickAtOrAfter(dayMs - kDayMs);
    return gridAtOrAfter(dayMs);
}

void wakeToShowIn(std::int64_t delayMs) {
    if (consoleInstalled()) WakeNotes::earliest(console().notes.shownMs, monotonicIn(delayMs));
}

void wakeToShowAtWallMs(std::int64_t msSinceMidnight) {
    if (!consoleInstalled()) return;
    const std::int64_t now = console().frontEnd().now().msSinceMidnight;
    WakeNotes::earliest(console().notes.shownMs, monotonicAt(msSinceMidnight, now));
}

void wakeForEventIn(std::int64_t delayMs) {
    if (consoleInstalled()) WakeNotes::earliest(console().notes.eventMs, monotonicIn(delayMs));
}

void wakeForEventAtDayClockMs(std::int64_t msSinceMidnight) {
    if (!consoleInstalled()) return;
    const std::int64_t now = console().dayClockMs();
    WakeNotes::earliest(console().notes.eventMs, monotonicAt(msSinceMidnight, now));
}

void wakeSoon() {
    if (consoleInstalled()) console().notes.unsettled = true;
}

namespace {
PlayClock* playClock = nullptr;
}  // namespace

void installPlayClock(PlayClock* clock) {
    playClock = clock;
}

void uninstallPlayClock(PlayClock* clock) {
    if (playClock == clock) playClock = nullptr;
}

namespace {

std::vector<PlayMark>& announcedMarks() {
    static std::vector<PlayMark> marks;
    return marks;
}
std::uint64_t announcements = 0;

}  // namespace

std::span<const PlayMark> playMarks() {
    return announcedMarks();
}

std::uint64_t playMarksAnnounced() {
    return announcements;
}

void notePlayTimeDue(std::int64_t frames) {
    if (playClock == nullptr) return;
    if (const std::optional<std::int64_t> ms = playClock->msUntilPlayed(frames)) wakeToShowIn(*ms);
}

}  // namespace tondel::platform

namespace tondel {

void playTimeDue(int frames) {
    platform::notePlayTimeDue(frames);
}

void announcePlayMarks(std::span<const PlayMark> marks) {
    platform::announcedMarks().assign(marks.begin(), marks.end());
    ++platform::announcements;
}

}  // namespace tondel
