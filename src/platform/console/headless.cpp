// The headless front end: scripted input on a test clock, and the screen read back.
#include "platform/console/headless.h"

#include <algorithm>
#include <utility>

#include "platform/console/colour.h"
#include "platform/console/console_state.h"
#include "platform/console/cp437.h"

namespace tondel::platform {
namespace {
constexpr std::int64_t kDayMs = 86'400'000;
}

HeadlessFrontEnd::HeadlessFrontEnd(int rows, WallTime start) : rows_(rows), start_(start) {}

WallTime HeadlessFrontEnd::now() {
    WallTime wall = start_;
    // The shift moves the wall time alone; waits and scripted events go by nowMs_.
    std::int64_t total = start_.msSinceMidnight + nowMs_ + wallShiftMs_;
    // Good enough for tests spanning midnight: the day number may leave its month.
    const std::int64_t days = total >= 0 ? total / kDayMs : (total - kDayMs + 1) / kDayMs;
    // The days were rounded down, not towards zero, so the remainder is never negative: a total of
    // -1 gives day -1 and 86,399,999 ms.
    total -= days * kDayMs;
    wall.msSinceMidnight = total;
    wall.day += static_cast<int>(days);
    return wall;
}

std::vector<InputEvent> HeadlessFrontEnd::wait(const Screen&, std::int64_t deadlineMs) {
    ++waits_;
    if (script_.empty() || script_.front().atMs > nowMs_) {
        // Time jumps to the earliest of the deadline, the next scripted event and the horizon, but
        // never backwards. At 100 with a deadline of 155 and an event at 120, the clock stops at
        // 120 and the event is delivered.
        std::int64_t until = std::max(deadlineMs, nowMs_);
        if (!script_.empty()) until = std::min(until, std::max(script_.front().atMs, nowMs_));
        if (horizon_) until = std::min(until, std::max(*horizon_, nowMs_));
        nowMs_ = until;
    }
    std::vector<InputEvent> due;
    while (!script_.empty() && script_.front().atMs <= nowMs_) {
        const Scripted next = script_.front();
        // Removed before its action runs, because the action may itself schedule events and so
        // change the script. One it schedules for the current time is delivered in this same wait.
        script_.pop_front();
        if (next.action) {
            next.action();
            // The nudge makes the result non-empty, so the console marks itself unsettled and
            // looks again at the next tick.
            due.push_back(InputEvent{InputEvent::Kind::Nudge, 0, 0, 0, 0});
        } else {
            due.push_back(next.event);
        }
    }
    return due;
}

void HeadlessFrontEnd::schedule(std::int64_t atMs, Scripted scripted) {
    // A negative time means now. A time already past is kept and falls due at the next wait.
    const std::int64_t at = atMs < 0 ? nowMs_ : atMs;
    scripted.atMs = at;
    // Keep the script ordered by time; events at the same time stay in the order given.
    auto place = std::upper_bound(script_.begin(), script_.end(), at,
                                  [](std::int64_t t, const Scripted& s) { return t < s.atMs; });
    script_.insert(place, std::move(scripted));
}

void HeadlessFrontEnd::happen(std::int64_t atMs, std::function<void()> action) {
    schedule(atMs, Scripted{atMs, InputEvent{}, std::move(action)});
}

void HeadlessFrontEnd::key(int code, std::int64_t atMs) {
    schedule(atMs, Scripted{atMs, InputEvent{InputEvent::Kind::Key, code, 0, 0, 0}, {}});
}

// The keys share one time and keep the order of the text, so a single wait delivers them together.
void HeadlessFrontEnd::keys(std::string_view text, std::int64_t atMs) {
    for (char c : text) key(static_cast<unsigned char>(c), atMs);
}

void HeadlessFrontEnd::mouse(int row, int column, int buttons, std::int64_t atMs) {
    schedule(atMs,
             Scripted{atMs, InputEvent{InputEvent::Kind::Mouse, 0, column, row, buttons}, {}});
}

void HeadlessFrontEnd::click(int row, int column, std::int64_t atMs) {
    mouse(row, column, 1, atMs);
    mouse(row, column, 0, atMs);
}

// The length counts cells, not bytes: a glyph may take several bytes, and cells off the screen add
// nothing.
std::string screenText(int row, int column, int length) {
    const Screen& screen = console().screen();
    std::string text;
    for (int c = column; c < column + length; ++c) {
        text += screen.contains(row, c) ? utf8Glyph(screen.at(row, c).character) : "";
    }
    return text;
}

std::string screenRow(int row) {
    return screenText(row, 0, Screen::kColumns);
}

std::string cellColour(int row, int column) {
    const Screen& screen = console().screen();
    if (!screen.contains(row, column)) return {};
    return std::string(attributeName(screen.at(row, column).attribute));
}

}  // namespace tondel::platform
