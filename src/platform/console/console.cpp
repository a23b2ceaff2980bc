// The console services over the installed Console: output position and colour, frames,
// screen images, cursor and cancel key, and the keyboard buffer.
#include "platform/console/console.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "platform/console/colour.h"
#include "platform/console/console_state.h"

namespace tondel {
namespace platform {

void putCharacter(Console& c, int row, int column, char character);

namespace {

Console* installed = nullptr;
}  // namespace

void putCharacter(Console& c, int row, int column, char character) {
    c.screen().put(row, column, Cell{static_cast<std::uint8_t>(character), c.attribute});
}

Console::Console(FrontEnd& frontEnd)
    : frontEnd_(frontEnd),
      screen_(frontEnd.rows()),
      dayClockOriginMs_(frontEnd.now().msSinceMidnight - frontEnd.monotonicMs()) {}

std::int64_t Console::dayClockMs() {
    constexpr std::int64_t kDayMs = 86'400'000;
    const std::int64_t ms = (frontEnd_.monotonicMs() + dayClockOriginMs_) % kDayMs;
    return ms < 0 ? ms + kDayMs : ms;
}

Console::Arrival Console::arrival() {
    Arrival arrival;
    arrival.foundRoom = keys.size() < kKeyboardBufferKeys && waiting_.empty() &&
                        frontEnd_.monotonicMs() - floodMs_ >= kFloodQuietMs;
    return arrival;
}

void Console::takeKey(int code, Arrival& arrival) {
    if (++arrival.keys > kKeysWaitingMax && !arrival.flood) {
        arrival.flood = true;
        waiting_.clear();
    }
    if (keys.size() < kKeyboardBufferKeys && waiting_.empty()) {
        keys.push_back(code);
    } else if (arrival.foundRoom && !arrival.flood) {
        waiting_.push_back(code);
    }
    // Otherwise the key is dropped, as the keyboard interrupt drops a key that finds the
    // buffer full.
}

bool Console::take(const std::vector<InputEvent>& events, Arrival& arrival) {
    // Input sets the program in motion until a pass has taken it in.
    if (!events.empty()) notes.unsettled = true;
    for (const InputEvent& event : events) {
        if (event.kind == InputEvent::Kind::Key) {
            takeKey(event.code, arrival);
        } else if (event.kind == InputEvent::Kind::Mouse && mouse != nullptr) {
            mouse->report(event);
        }
    }
    if (arrival.flood) floodMs_ = frontEnd_.monotonicMs();
    return keys.size() >= kKeyboardBufferKeys;
}

void Console::refill() {
    while (keys.size() < kKeyboardBufferKeys && !waiting_.empty()) {
        keys.push_back(waiting_.front());
        waiting_.pop_front();
    }
}

void Console::stuff(std::string_view text) {
    // Characters are stored as unsigned codes.
    for (auto at = text.rbegin(); at != text.rend(); ++at) {
        keys.push_front(static_cast<unsigned char>(*at));
    }
    while (keys.size() > kKeyboardBufferKeys) {
        waiting_.push_front(keys.back());
        keys.pop_back();
    }
}

void Console::deliver(std::int64_t deadlineMs) {
    refill();
    Arrival arrival = this->arrival();
    bool full = take(frontEnd_.wait(screen_, deadlineMs), arrival);
    // With the buffer full, the input already waiting is read at once as part of the same
    // arrival: keys that came in together wait their turn, while those of a flood, or of a
    // key held down that finds the buffer full, are dropped, so that neither piles up nor
    // acts long after it ended.
    for (int read = 0; full && read < kDrainReads; ++read) {
        const std::vector<InputEvent> events = frontEnd_.wait(screen_, frontEnd_.monotonicMs());
        if (events.empty()) break;
        full = take(events, arrival);
    }
}

// The monotonic time of the tick the wait sleeps to (kNever when nothing can change), and
// whether the stretch after it must be followed by one at the next tick in any case.
Console::Wake Console::nextWake() {
    const std::int64_t day = dayClockMs();
    const std::int64_t monotonic = frontEnd_.monotonicMs();
    const auto tickFrom = [&](std::int64_t ms) {
        const std::int64_t from = day + std::max<std::int64_t>(ms - monotonic, 1);
        return monotonic + (tickAtOrAfter(from) - day);
    };
    // A stretch set in motion is followed while it goes on changing the screen: what one
    // stretch changed in the records the next one draws.
    const bool changed = screen_.changes() != changesAtWait_;
    changesAtWait_ = screen_.changes();
    if (rule == WaitRule::EveryTick || notes.unsettled || (following_ && changed)) {
        return Wake{tickFrom(monotonic + 1), true};
    }
    std::optional<std::int64_t> at = notes.shownMs;
    if (notes.eventMs) WakeNotes::earliest(at, *notes.eventMs);
    if (!at) return Wake{kNever, false};
    const std::int64_t tick = tickFrom(*at);
    return Wake{tick, false, notes.eventMs && tickFrom(*notes.eventMs) <= tick};
}

void Console::waitForChange() {
    if (!started_) {
        started_ = true;
        return;
    }
    const Wake wake = nextWake();
    following_ = wake.following;
    notes = WakeNotes{};
    // The stretch woken by an event is the one that acts on it: it is in motion.
    notes.unsettled = wake.event;
    deliver(wake.atMs);
}

void Console::pollInput() {
    deliver(frontEnd_.monotonicMs());
}

Console& console() {
    // A service called with no console is a fault of the program, reported as such.
    if (installed == nullptr) throw std::logic_error("no console is installed");
    return *installed;
}
void installConsole(Console* console) {
    installed = console;
}
bool consoleInstalled() {
    return installed != nullptr;
}

}  // namespace platform

using platform::console;
using platform::putCharacter;

int MAXROW() {
    return console().screen().rows() - 1;
}
int MAXCOL() {
    return console().screen().columns() - 1;
}

void OUTPOS(int row, int column) {
    console().row = row;
    console().column = column;
}

void DEVOUT(std::string_view text) {
    auto& c = console();
    for (char character : text) {
        putCharacter(c, c.row, c.column, character);
        ++c.column;
    }
}

std::string SETCOLOR() {
    return console().colour;
}

std::string SETCOLOR(std::string_view colours) {
    auto& c = console();
    std::string previous = c.colour;
    c.colour = std::string(colours);
    c.attribute = platform::colourAttribute(colours);
    return previous;
}

void BOX(int top, int left, int bottom, int right, std::string_view frame) {
    auto& c = console();
    if (frame.size() < 8 || bottom < top || right < left) return;
    for (int column = left + 1; column < right; ++column) {
        putCharacter(c, top, column, frame[1]);
        if (bottom > top) putCharacter(c, bottom, column, frame[5]);
    }
    for (int row = top + 1; row < bottom; ++row) {
        putCharacter(c, row, left, frame[7]);
        if (right > left) putCharacter(c, row, right, frame[3]);
        if (frame.size() > 8) {
            for (int column = left + 1; column < right; ++column)
                putCharacter(c, row, column, frame[8]);
        }
    }
    putCharacter(c, top, left, frame[0]);
    if (right > left) putCharacter(c, top, right, frame[2]);
    if (bottom > top) {
        putCharacter(c, bottom, right, frame[4]);
        putCharacter(c, bottom, left, frame[6]);
    }
}

std::string SAVESCREEN(int top, int left, int bottom, int right) {
    const auto& screen = console().screen();
    std::string image;
    for (int row = top; row <= bottom; ++row) {
        for (int column = left; column <= right; ++column) {
            const platform::Cell cell =
                screen.contains(row, column) ? screen.at(row, column) : platform::Cell{};
            image.push_back(static_cast<char>(cell.character));
            image.push_back(static_cast<char>(cell.attribute));
        }
    }
    return image;
}

void RESTSCREEN(int top, int left, int bottom, int right, std::string_view image) {
    auto& screen = console().screen();
    std::size_t at = 0;
    for (int row = top; row <= bottom; ++row) {
        for (int column = left; column <= right; ++column) {
            if (at + 1 >= image.size()) return;
            screen.put(row, column,
                       platform::Cell{static_cast<std::uint8_t>(image[at]),
                                      static_cast<std::uint8_t>(image[at + 1])});
            at += 2;
        }
    }
}

int SETCURSOR(int shape) {
    auto& c = console();
    const int previous = c.cursorShape;
    c.cursorShape = shape;
    c.frontEnd().setCursorVisible(shape != 0);
    return previous;
}

bool SETCANCEL(bool enabled) {
    auto& c = console();
    const bool previous = c.cancel;
    c.cancel = enabled;
    c.frontEnd().setCancel(enabled);
    return previous;
}

int KEYCODE() {
    auto& c = console();
    if (c.keys.empty()) c.waitForChange();
    if (c.keys.empty()) return 0;
    const int code = c.keys.front();
    c.keys.pop_front();
    c.refill();
    return code;
}

void waitForChange() {
    console().waitForChange();
}

void KEYBOARD(std::string_view text) {
    platform::wakeSoon();
    console().stuff(text);
}

std::string GETENV(std::string_view name) {
    const std::string key(name);
    if (platform::consoleInstalled() && console().environment) {
        const auto& environment = *console().environment;
        const auto found = environment.find(key);
        return found == environment.end() ? std::string() : found->second;
    }
    const char* value = std::getenv(key.c_str());
    return value == nullptr ? std::string() : std::string(value);
}

}  // namespace tondel
