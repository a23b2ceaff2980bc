// The console behind the services: the screen, the colour in force, the output position,
// the keyboard buffer and the front end. One console is installed at a time.
#pragma once

#include "platform/internal.h"

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>

#include "platform/console/front_end.h"
#include "platform/console/screen.h"

namespace tondel::platform {

class MouseDriver;

// One BIOS clock tick: 65536 / 1193182 seconds.
inline constexpr double kTickMs = 54.925493;

class Console {
  public:
    explicit Console(FrontEnd& frontEnd);

    FrontEnd& frontEnd() { return frontEnd_; }
    Screen& screen() { return screen_; }
    const Screen& screen() const { return screen_; }

    std::string colour = "W/N";
    std::uint8_t attribute = 0x07;
    int row = 0;
    int column = 0;
    int cursorShape = 1;
    bool cancel = true;
    std::deque<int> keys;
    // Where mouse reports go; none without a mouse driver.
    MouseDriver* mouse = nullptr;
    // The environment GETENV reads; the process environment when not set.
    std::optional<std::map<std::string, std::string>> environment;

    // Shows the screen and waits for input until the next clock tick (or until input
    // arrives); keys go into the buffer, mouse reports to the mouse driver.
    void idleUntilNextTick();
    // Shows the screen and takes input that is already waiting, without waiting.
    void pollInput();

    // Milliseconds since midnight on the day clock: the wall clock's time of day when the
    // console started, carried on by the monotonic clock. Waits and time-outs are measured
    // on it, so setting the wall clock neither fires nor stalls them.
    std::int64_t dayClockMs();

  private:
    void deliver(std::int64_t deadlineMs);
    FrontEnd& frontEnd_;
    Screen screen_;
    std::int64_t dayClockOriginMs_;
};

// The installed console; installing replaces the previous one.
Console& console();
void installConsole(Console* console);
bool consoleInstalled();

// Monotonic milliseconds of the next clock-tick boundary after now.
std::int64_t nextTickMs(std::int64_t nowMs);

}  // namespace tondel::platform
