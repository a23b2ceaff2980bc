// The terminal front end over POSIX termios, poll() and ioctl(TIOCGWINSZ); the control
// sequences are xterm's (7 autowrap, 1000/1006 mouse), but for the alternate screen and
// the cursor's, which the terminal's terminfo entry gives.
#include "platform/console/terminal/terminal_front_end.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <system_error>
#include <utility>

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/console/outside_watch.h"
#include "platform/console/terminal/glyphs.h"
#include "platform/console/terminal/terminal_signals.h"
#include "platform/console/terminal/window_title.h"

namespace tondel::platform {
namespace {

constexpr std::int64_t kDayMs = std::int64_t{24} * 3600 * 1000;

std::string_view environment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string_view() : std::string_view(value);
}

// Local time now, as milliseconds since the epoch shifted by the zone's offset.
std::int64_t localClockMs() {
    timespec real{};
    ::clock_gettime(CLOCK_REALTIME, &real);
    tm local{};
    ::localtime_r(&real.tv_sec, &local);
    return (static_cast<std::int64_t>(real.tv_sec) + local.tm_gmtoff) * 1000 +
           real.tv_nsec / 1'000'000;
}

TerminalSize querySize(int fd, TerminalSize fallback) {
    winsize size{};
    if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        return {size.ws_row, size.ws_col};
    }
    return fallback;
}

[[noreturn]] void fail(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

int screenRowsFor(int terminalRows) {
    return std::clamp(terminalRows, Screen::kMinRows, Screen::kMaxRows);
}

TerminalFrontEnd::TerminalFrontEnd(int inFd, int outFd, bool mouse, std::string_view codeset,
                                   TitleSource title, TerminalCapabilities capabilities)
    : in_(inFd),
      out_(outFd),
      mouse_(mouse),
      capabilities_(std::move(capabilities)),
      renderer_(capabilities_.colours.value_or(0) >= 256
                    ? ColourDepth::Indexed256
                    : colourDepthFor(environment("COLORTERM"), environment("TERM")),
                codeset),
      // Sheet text and our dash are UTF-8: another character set keeps its own title.
      title_(isUtf8(codeset) ? std::move(title) : TitleSource()) {
    if (::tcgetattr(in_, &saved_) != 0) fail("cannot read the terminal's settings");
    size_ = querySize(out_, size_);
    rows_ = screenRowsFor(size_.rows);
    updateSize();
    if (!applyMode()) fail("cannot set the terminal's mode");  // before anything is changed
    installTerminalSignals(in_, out_, saved_, leaveSequence());
    take();
}

TerminalFrontEnd::~TerminalFrontEnd() {
    restore();
}

void TerminalFrontEnd::restore() {
    if (restored_) return;
    restored_ = true;
    release();
    uninstallTerminalSignals();
}

std::string TerminalFrontEnd::enterSequence() const {
    std::string sequence = capabilities_.enterAlternate + "\x1b[?7l";
    sequence += cursorVisible_ ? capabilities_.showCursor : capabilities_.hideCursor;
    if (mouse_) sequence += "\x1b[?1000h\x1b[?1006h";
    return sequence;
}

std::string TerminalFrontEnd::leaveSequence() const {
    // CAN first: it ends any control sequence the program was in the middle of writing.
    std::string sequence = "\x18\x1b[0m";
    if (mouse_) sequence += "\x1b[?1006l\x1b[?1000l";
    sequence += "\x1b[?7h";
    sequence += capabilities_.showCursor;
    if (title_) sequence += kPopTitle;
    // Without an alternate screen the player's screen is cleared, the cursor left at the top.
    sequence +=
        capabilities_.leaveAlternate.empty() ? "\x1b[H\x1b[2J" : capabilities_.leaveAlternate;
    return sequence;
}

// The sequences that take the screen go out with the next frame, in the same write.
void TerminalFrontEnd::take() {
    applyMode();
    pending_ = enterSequence();
    if (title_) pending_ += kPushTitle;  // once a take: a new size re-enters without it
    shownTitle_.clear();
    renderer_.invalidate();
    taken_ = true;
    markTerminalTaken(true);
}

bool TerminalFrontEnd::inForeground() const {
    return ::tcgetpgrp(in_) == ::getpgrp();
}

// Continued as a background job, we may not touch the terminal: we stop as such a job does,
// and take the terminal when continued in the foreground.
void TerminalFrontEnd::takeInForeground() {
    if (!inForeground()) suspendForTerminal();
    if (inForeground()) {
        take();
    } else if (taken_) {
        markTerminalTaken(false);  // someone else has the terminal now
        taken_ = false;
    }
}

void TerminalFrontEnd::release() {
    if (!taken_) return;
    markTerminalTaken(false);
    taken_ = false;
    // A screen that was never entered has nothing to give back.
    if (entered_) send(leaveSequence());
    pending_.clear();
    entered_ = false;
    ::tcsetattr(in_, TCSADRAIN, &saved_);
}

bool TerminalFrontEnd::applyMode() {
    termios raw = saved_;
    raw.c_iflag &=
        ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN | ISIG);
    if (cancel_) raw.c_lflag |= ISIG;
    raw.c_cflag = (raw.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    return ::tcsetattr(in_, TCSADRAIN, &raw) == 0;
}

void TerminalFrontEnd::updateSize() {
    size_ = querySize(out_, size_);
    decoder_.setArea(screenFits(size_, rows_) ? centredArea(size_, rows_) : ScreenArea{0, 0, 0, 0});
}

WallTime TerminalFrontEnd::now() {
    const std::int64_t localMs = localClockMs();
    const std::int64_t days = localMs >= 0 ? localMs / kDayMs : (localMs - kDayMs + 1) / kDayMs;
    const std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::days{days}}};
    WallTime time;
    time.year = static_cast<int>(date.year());
    time.month = static_cast<int>(static_cast<unsigned>(date.month()));
    time.day = static_cast<int>(static_cast<unsigned>(date.day()));
    time.msSinceMidnight = localMs - days * kDayMs;
    return time;
}

void TerminalFrontEnd::setCursorVisible(bool visible) {
    cursorVisible_ = visible;
    if (taken_) pending_ += visible ? capabilities_.showCursor : capabilities_.hideCursor;
}

void TerminalFrontEnd::setCancel(bool enabled) {
    cancel_ = enabled;
    if (taken_) applyMode();
}

std::vector<InputEvent> TerminalFrontEnd::wait(const Screen& screen, std::int64_t deadlineMs) {
    // A signal that came in the meantime keeps the self-pipe readable: poll() sees it below.
    flush(screen);
    for (;;) {
        const std::int64_t now = monotonicClockMs();
        std::vector<InputEvent> events = shownInput(decoder_.expire(now));
        if (!events.empty()) return events;
        std::int64_t limit = deadlineMs;
        if (const auto due = decoder_.deadline()) limit = std::min(limit, *due);
        const int timeout = static_cast<int>(std::clamp<std::int64_t>(limit - now, 0, INT_MAX));
        // The terminal, the signals' self-pipe, then the outside sources, in their order.
        std::vector<pollfd> fds = {{in_, POLLIN, 0}, {signalWakeFd(), POLLIN, 0}};
        const std::vector<OutsideSource*> outside = outsideSources();
        // Keys an outside source took in with another answer come in as typed ones.
        if (events = outsideKeys(outside); !events.empty()) return events;
        for (OutsideSource* source : outside)
            fds.push_back({source->watchedDescriptor(), POLLIN, 0});
        const int ready = ::poll(fds.data(), fds.size(), timeout);
        if (ready < 0 && errno != EINTR) fail("cannot wait for input");
        if (ready > 0 && (fds[1].revents & POLLIN) != 0) handleSignals(screen);
        if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            events = shownInput(terminalKeys(readInput(), screen));
        }
        if (ready > 0 && takeOutside(outside, fds)) {
            std::vector<InputEvent> pressed = outsideKeys(outside);
            events.insert(events.end(), pressed.begin(), pressed.end());
            events.push_back({InputEvent::Kind::Nudge});
        }
        if (!events.empty()) return events;
        if (monotonicClockMs() >= deadlineMs) return {};
    }
}

std::vector<InputEvent> TerminalFrontEnd::outsideKeys(const std::vector<OutsideSource*>& outside) {
    std::vector<InputEvent> events;
    for (OutsideSource* source : outside) {
        for (const char key : source->takeKeys()) {
            InputEvent event;
            event.kind = InputEvent::Kind::Key;
            event.code = static_cast<unsigned char>(key);
            events.push_back(event);
        }
    }
    return shownInput(std::move(events));
}

bool TerminalFrontEnd::takeOutside(const std::vector<OutsideSource*>& outside,
                                   const std::vector<pollfd>& fds) {
    bool nudged = false;
    for (std::size_t i = 0; i < outside.size(); ++i) {
        if (fds[i + 2].fd < 0 || (fds[i + 2].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
        outside[i]->drainWatched();
        nudged = true;
    }
    return nudged;
}

std::vector<InputEvent> TerminalFrontEnd::readInput() {
    char bytes[4096];
    const ssize_t got = ::read(in_, bytes, sizeof bytes);
    if (got > 0) {
        return decoder_.feed(std::string_view(bytes, static_cast<std::size_t>(got)),
                             monotonicClockMs());
    }
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return {};
    // End of input or an error: the terminal is gone, as after a hangup.
    ::raise(SIGHUP);
    return {};
}

std::vector<InputEvent> TerminalFrontEnd::shownInput(std::vector<InputEvent> events) const {
    if (screenFits(size_, rows_)) return events;
    // Keys typed at the notice would act on a player no one sees; the exit key still ends it.
    std::erase_if(events, [](const InputEvent& event) {
        return event.kind == InputEvent::Kind::Key && event.code != 'x' && event.code != 'X';
    });
    return events;
}

void TerminalFrontEnd::handleSignals(const Screen& screen) {
    const int pending = takePendingSignals();
    if (pending == 0) return;
    if ((pending & kSuspend) != 0) {
        suspend();  // stopped by the terminal's key with its signals on, or by someone else
    } else if ((pending & kContinued) != 0) {
        // Stopped by someone else: the shell may have changed the terminal meanwhile.
        takeInForeground();
    }
    showAfresh(screen);
}

void TerminalFrontEnd::showAfresh(const Screen& screen) {
    const TerminalSize before = size_;
    updateSize();
    if (size_ != before && taken_) {
        // Leave the alternate screen and enter it again at the new size: a terminal that
        // resizes the shell's saved screen on the way out (tmux does) otherwise mixes our
        // rows into it.
        pending_ += capabilities_.leaveAlternate + enterSequence();
    }
    flush(screen);
}

void TerminalFrontEnd::suspend() {
    // The terminal goes back while we are stopped.
    if (inForeground()) release();
    suspendProcess();
    takePendingSignals();  // the SIGCONT that woke us is handled here
    takeInForeground();
}

std::vector<InputEvent> TerminalFrontEnd::terminalKeys(std::vector<InputEvent> events,
                                                       const Screen& screen) {
    constexpr int kRedrawKey = 0x0C;  // Ctrl-L
    // The terminal's own suspend character (Ctrl-Z unless stty says otherwise), which its
    // signals, off while the cancel key is, no longer turn into a stop.
    const int suspendKey = saved_.c_cc[VSUSP] == _POSIX_VDISABLE ? -1 : saved_.c_cc[VSUSP];
    std::vector<InputEvent> kept;
    for (const InputEvent& event : events) {
        if (event.kind == InputEvent::Kind::Key && event.code == suspendKey) {
            suspend();
            showAfresh(screen);  // the terminal may have been resized while we were stopped
        } else if (event.kind == InputEvent::Kind::Key && event.code == kRedrawKey) {
            // Whatever another program wrote over the screen goes: the screen is cleared and
            // every cell sent again.
            renderer_.invalidate();
            flush(screen);
        } else {
            kept.push_back(event);
        }
    }
    return kept;
}

void TerminalFrontEnd::flush(const Screen& screen) {
    if (!taken_) return;
    updateTitle();
    std::string bytes = std::move(pending_);
    pending_.clear();
    bytes += renderer_.render(screen, size_);
    send(bytes);
    entered_ = true;
}

void TerminalFrontEnd::updateTitle() {
    if (!title_) return;
    const std::string wanted = titleText(title_());
    if (wanted == shownTitle_) return;
    // Back to the terminal's own title: take it off the stack and save it again.
    pending_ +=
        wanted.empty() ? std::string(kPopTitle) + std::string(kPushTitle) : titleSequence(wanted);
    shownTitle_ = wanted;
}

void TerminalFrontEnd::send(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(out_, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && errno == EAGAIN) {
            pollfd fd = {out_, POLLOUT, 0};
            ::poll(&fd, 1, 100);
            continue;
        }
        if (written <= 0) return;  // the terminal is gone; a hangup follows
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace tondel::platform
