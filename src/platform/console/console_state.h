// The console behind the services: the screen, the colour in force, the output position,
// the keyboard buffer and the front end. One console is installed at a time.
#pragma once

#include "platform/internal.h"

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/front_end.h"
#include "platform/console/screen.h"
#include "platform/console/wakeups.h"

namespace tondel::platform {

// One BIOS clock tick: 65536 / 1193182 seconds.
inline constexpr double kTickMs = 54.925493;
// A wait's deadline when nothing is due: it returns only for input.
inline constexpr std::int64_t kNever = INT64_MAX / 2;
// The keyboard buffer holds 15 keys, as the BIOS's did.
inline constexpr std::size_t kKeyboardBufferKeys = 15;
// Keys that come in together beyond the buffer's room wait their turn, up to what a
// terminal holds unread (4 KB of input); more than that is a flood, a paste say, and no more
// of it is kept than the buffer holds.
inline constexpr std::size_t kKeysWaitingMax = 4096;
// After a flood, input that comes within this long is taken as more of it.
inline constexpr std::int64_t kFloodQuietMs = 1000;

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
    MouseReports* mouse = nullptr;
    // The environment GETENV reads; the process environment when not set.
    std::optional<std::map<std::string, std::string>> environment;

    // How the waits decide when to return, and what the readings since the last wait
    // have noted for it (see wakeups.h). Every tick unless the machine chooses otherwise:
    // a clock that tests advance by hand sees every tick.
    WaitRule rule = WaitRule::EveryTick;
    WakeNotes notes;

    // Shows the screen and waits for input until the next tick at which something can
    // have changed (every tick under WaitRule::EveryTick), or until input arrives; keys go
    // into the buffer, mouse reports to the mouse driver. The first wait of a run returns
    // at once without showing anything: the pass goes on to draw the rest of its screen,
    // and the next wait shows it whole.
    void waitForChange();
    // Shows the screen and takes input that is already waiting, without waiting.
    void pollInput();
    // Moves keys that wait their turn into the buffer while it has room.
    void refill();
    // Puts keys ahead of those in the buffer; the buffer keeps its size, and the keys that
    // make room wait their turn first.
    void stuff(std::string_view text);

    // Milliseconds since midnight on the day clock: the wall clock's time of day when the
    // console started, carried on by the monotonic clock. Waits and time-outs are measured
    // on it, so setting the wall clock neither fires nor stalls them.
    std::int64_t dayClockMs();

  private:
    // How many more reads of waiting input a full buffer takes at once (with the terminal's
    // reads of 4 KB, 1 MB).
    static constexpr int kDrainReads = 256;
    // The input read in one delivery: what came in together.
    struct Arrival {
        bool foundRoom = false;  // the buffer had room: keys beyond it wait their turn
        std::size_t keys = 0;
        bool flood = false;
    };
    Arrival arrival();
    // Keys into the buffer while there is room, mouse reports to the driver; true when full.
    bool take(const std::vector<InputEvent>& events, Arrival& arrival);
    void takeKey(int code, Arrival& arrival);
    // Keys that came in together with others beyond the buffer's room.
    std::deque<int> waiting_;
    std::int64_t floodMs_ = -kFloodQuietMs;  // when input last came in as a flood
    struct Wake {
        std::int64_t atMs = 0;
        bool following = false;  // the next stretch follows one set in motion
        bool event = false;      // the tick is one at which an event is due
    };
    void deliver(std::int64_t deadlineMs);
    Wake nextWake();
    bool started_ = false;
    bool following_ = false;
    std::uint64_t changesAtWait_ = 0;
    FrontEnd& frontEnd_;
    Screen screen_;
    std::int64_t dayClockOriginMs_;
};

// The installed console; installing replaces the previous one.
Console& console();
void installConsole(Console* console);
bool consoleInstalled();

}  // namespace tondel::platform
