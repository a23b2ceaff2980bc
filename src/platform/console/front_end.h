// The console's front end: what shows the screen to a person and brings their keys and
// mouse reports in. The terminal front end drives a real terminal; the headless one serves
// the tests with scripted input and a clock the test advances.
#pragma once

#include "platform/internal.h"

#include <cstdint>
#include <vector>

#include "platform/console/screen.h"

namespace tondel::platform {

struct WallTime {
    int year = 1995;
    int month = 1;
    int day = 1;
    std::int64_t msSinceMidnight = 0;
};

struct InputEvent {
    // Nudge: no input, but something outside changed that the program should look at
    // (a button pressed on the drive, say).
    enum class Kind { Key, Mouse, Nudge };
    Kind kind = Kind::Key;
    int code = 0;  // Key: the key code as KEYCODE returns it
    // Mouse: the pointer's cell and the buttons held (bit 0 left, 1 right, 2 middle).
    int column = 0;
    int row = 0;
    int buttons = 0;
};

// Where the console passes the front end's mouse reports: the mouse driver.
class MouseReports {
  public:
    virtual ~MouseReports() = default;
    virtual void report(const InputEvent& event) = 0;
};

class FrontEnd {
  public:
    virtual ~FrontEnd() = default;

    // Rows of the text screen, fixed when the front end starts (20 to 50).
    virtual int rows() const = 0;
    // Local wall-clock time, read afresh: it follows the clock being set and a change of
    // the zone's offset, so it may jump either way.
    virtual WallTime now() = 0;
    // Milliseconds on a monotonic clock, for devices that run by themselves (the drive).
    virtual std::int64_t monotonicMs() = 0;

    // Shows the screen's changed cells, then waits until input arrives or until the
    // monotonic clock reaches deadlineMs, and returns what arrived (possibly nothing).
    virtual std::vector<InputEvent> wait(const Screen& screen, std::int64_t deadlineMs) = 0;

    virtual void setCursorVisible(bool visible) = 0;
    // Cancel key on: Ctrl-C interrupts the program; off: it is an ordinary key (code 3).
    virtual void setCancel(bool enabled) = 0;
};

}  // namespace tondel::platform
