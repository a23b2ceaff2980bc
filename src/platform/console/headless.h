// The headless front end, for tests: keys and mouse reports scripted at chosen times, a
// clock that only the test and the program's waits advance (so no test sleeps), and the
// screen readable as text and as colours.
#pragma once

#include "platform/internal.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console/front_end.h"

namespace tondel::platform {

class HeadlessFrontEnd : public FrontEnd {
  public:
    // Starts at the given wall-clock time; the monotonic clock starts at 0.
    explicit HeadlessFrontEnd(int rows = 25,
                              WallTime start = {2026, 12, 22, std::int64_t{12} * 3600 * 1000});

    int rows() const override { return rows_; }
    WallTime now() override;
    std::int64_t monotonicMs() override { return nowMs_; }
    // Advances the clock to the deadline, or to the next scripted input or happening that is
    // due before it (never past the horizon), runs the happenings and returns the input due
    // by then.
    std::vector<InputEvent> wait(const Screen& screen, std::int64_t deadlineMs) override;
    void setCursorVisible(bool visible) override { cursorVisible_ = visible; }
    void setCancel(bool enabled) override { cancel_ = enabled; }

    // Scripted input, delivered when the clock reaches atMs (default: now).
    void key(int code, std::int64_t atMs = -1);
    void keys(std::string_view text, std::int64_t atMs = -1);
    void mouse(int row, int column, int buttons, std::int64_t atMs = -1);
    // A left-button press and release on a cell.
    void click(int row, int column, std::int64_t atMs = -1);
    // Something that happens in the world at atMs, such as a button pressed on the drive:
    // like input, it ends a wait at that time.
    void happen(std::int64_t atMs, std::function<void()> action);
    bool inputPending() const { return !script_.empty(); }
    // Waits end at this time at the latest (none: they end at their deadline).
    void setHorizon(std::optional<std::int64_t> atMs) { horizon_ = atMs; }

    void advance(std::int64_t ms) { nowMs_ += ms; }
    // The wall clock set forward (or back) by ms, as by a change to daylight saving time;
    // the monotonic clock does not move.
    void setWallClockBy(std::int64_t ms) { wallShiftMs_ += ms; }
    bool cursorVisible() const { return cursorVisible_; }
    bool cancel() const { return cancel_; }
    // How many times the program showed the screen and waited.
    long waits() const { return waits_; }

  private:
    struct Scripted {
        std::int64_t atMs;
        InputEvent event;
        std::function<void()> action;  // a happening instead of input when set
    };
    void schedule(std::int64_t atMs, Scripted scripted);
    int rows_;
    WallTime start_;
    std::int64_t nowMs_ = 0;
    std::int64_t wallShiftMs_ = 0;
    std::deque<Scripted> script_;
    bool cursorVisible_ = true;
    bool cancel_ = true;
    long waits_ = 0;
    std::optional<std::int64_t> horizon_;
};

// The installed console's screen as text: a row in UTF-8, or the colour of one cell as a
// colour string ("G+/N").
std::string screenRow(int row);
std::string screenText(int row, int column, int length);
std::string cellColour(int row, int column);

}  // namespace tondel::platform
