// The terminal front end on a pseudo-terminal: the modes it sets and gives back, the
// sequences that take and release the screen, input through wait() with its deadlines,
// and a full redraw after the window changes size.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <string>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/console/outside_watch.h"
#include "platform/console/terminal/terminal_front_end.h"
#include "support/pty.h"
#include "support/terminal_events.h"

namespace tondel {
namespace {

using platform::InputEvent;
using platform::monotonicClockMs;
using platform::TerminalFrontEnd;

using testing::describeEvents;
using testing::Pty;
using testing::sameMode;

TEST(TerminalFrontEnd, TakesTheTerminalAndGivesItBack) {
    Pty pty(30, 100);
    const termios before = pty.mode();
    {
        TerminalFrontEnd frontEnd(pty.slave, pty.slave, true);
        EXPECT_EQ(frontEnd.rows(), 30);
        const termios raw = pty.mode();
        EXPECT_EQ(raw.c_lflag & (ICANON | ECHO), 0u);
        EXPECT_NE(raw.c_lflag & ISIG, 0u) << "cancel key on until the program turns it off";
        EXPECT_EQ(raw.c_iflag & (ICRNL | IXON), 0u);
        frontEnd.setCancel(false);
        EXPECT_EQ(pty.mode().c_lflag & ISIG, 0u) << "Ctrl-C must reach the program as a key";
        // The screen is taken with the first frame, in the same write.
        EXPECT_EQ(pty.output(), "");
        platform::Screen screen(frontEnd.rows());
        screen.put(0, 0, {'Q', 0x07});
        frontEnd.wait(screen, monotonicClockMs());
        const std::string taken = pty.output();
        for (const char* sequence : {"\x1b[?1049h", "\x1b[?25l", "\x1b[?1000h", "\x1b[?1006h"}) {
            EXPECT_LT(taken.find(sequence), taken.find('Q')) << sequence + 1;
        }
        frontEnd.restore();
        EXPECT_TRUE(sameMode(pty.mode(), before));
        const std::string released = pty.output();
        for (const char* sequence : {"\x1b[?1000l", "\x1b[?1006l", "\x1b[?25h"}) {
            EXPECT_NE(released.find(sequence), std::string::npos) << sequence + 1;
        }
        EXPECT_TRUE(released.ends_with("\x1b[?1049l"));
    }
    EXPECT_EQ(pty.output(), "") << "restoring twice sends nothing more";
}

TEST(TerminalFrontEnd, WithoutMouseNoReportsAreAskedFor) {
    Pty pty(25, 80);
    TerminalFrontEnd frontEnd(pty.slave, pty.slave, false);
    frontEnd.wait(platform::Screen(frontEnd.rows()), monotonicClockMs());
    const std::string taken = pty.output();
    EXPECT_NE(taken.find("\x1b[?1049h"), std::string::npos);
    EXPECT_EQ(taken.find("\x1b[?1000h"), std::string::npos);
}

TEST(TerminalFrontEnd, AScreenNeverShownIsGivenBackWithoutAWord) {
    Pty pty(25, 80);
    const termios before = pty.mode();
    {
        TerminalFrontEnd frontEnd(pty.slave, pty.slave, true);
        frontEnd.setCursorVisible(false);
        frontEnd.restore();
    }
    EXPECT_EQ(pty.output(), "");
    EXPECT_TRUE(sameMode(pty.mode(), before));
}

TEST(TerminalFrontEnd, ScreenRowsFollowTheTerminalWithinLimits) {
    for (const auto& [terminalRows, screenRows] :
         {std::pair{10, 20}, {20, 20}, {43, 43}, {50, 50}, {70, 50}}) {
        EXPECT_EQ(platform::screenRowsFor(terminalRows), screenRows) << terminalRows;
    }
}

TEST(TerminalFrontEnd, WaitShowsTheScreenAndReturnsInput) {
    Pty pty(25, 100);
    TerminalFrontEnd frontEnd(pty.slave, pty.slave, true);
    platform::Screen screen(frontEnd.rows());
    screen.put(0, 0, {'Q', 0x07});

    // No input: the wait lasts until the deadline, after drawing the screen.
    std::int64_t start = monotonicClockMs();
    EXPECT_EQ(describeEvents(frontEnd.wait(screen, start + 30)), "");
    EXPECT_GE(monotonicClockMs(), start + 30);
    const std::string drawn = pty.output();
    EXPECT_NE(drawn.find("\x1b[1;11H"), std::string::npos) << "screen centred at column 10";
    EXPECT_NE(drawn.find('Q'), std::string::npos);

    // Input ends the wait at once; a click is placed on the centred screen.
    pty.type("x\x1b[A\x1b[<0;11;6M");
    start = monotonicClockMs();
    EXPECT_EQ(describeEvents(frontEnd.wait(screen, start + 5000)), "K120 K5 M5,0:1");
    EXPECT_LT(monotonicClockMs() - start, 1000);

    // A lone ESC comes out once its timeout has passed, before the deadline.
    pty.type("\x1b");
    start = monotonicClockMs();
    EXPECT_EQ(describeEvents(frontEnd.wait(screen, start + 5000)), "K27");
    EXPECT_GE(monotonicClockMs() - start, platform::InputDecoder::kEscapeTimeoutMs - 5);
    EXPECT_LT(monotonicClockMs() - start, 1000);

    // Only the changed cell goes out on the next wait.
    screen.put(0, 1, {'R', 0x07});
    frontEnd.wait(screen, monotonicClockMs());
    EXPECT_EQ(pty.output(), "\x1b[1;12HR");
}

// A drive's link: keys it pressed, taken in with a reply (its socket not readable for
// them) or with a notice that makes it readable.
class PressingSource final : public platform::OutsideSource {
  public:
    PressingSource() {
        if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) pipe_[0] = pipe_[1] = -1;
        platform::watchFromOutside(this);
    }
    ~PressingSource() override {
        platform::unwatchFromOutside(this);
        for (int fd : pipe_) ::close(fd);
    }
    int watchedDescriptor() override { return pipe_[0]; }
    void drainWatched() override {
        char byte = 0;
        while (::read(pipe_[0], &byte, 1) == 1) keys_ += byte;
    }
    std::string takeKeys() override { return std::exchange(keys_, {}); }
    void pressNow(const std::string& keys) { keys_ += keys; }
    void notice(char key) { EXPECT_EQ(::write(pipe_[1], &key, 1), 1); }

  private:
    int pipe_[2] = {-1, -1};
    std::string keys_;
};

TEST(TerminalFrontEnd, KeysAnOutsideSourcePressedComeInAsTyped) {
    Pty pty(25, 80);
    TerminalFrontEnd frontEnd(pty.slave, pty.slave, true);
    platform::Screen screen(frontEnd.rows());
    PressingSource source;
    // Taken in already: the wait returns them at once, its descriptor never readable.
    source.pressNow("PA");
    std::int64_t start = monotonicClockMs();
    EXPECT_EQ(describeEvents(frontEnd.wait(screen, start + 5000)), "K80 K65");
    EXPECT_LT(monotonicClockMs() - start, 1000);
    // Told by a notice while the wait sleeps: the keys come with the nudge.
    source.notice('N');
    start = monotonicClockMs();
    const std::string events = describeEvents(frontEnd.wait(screen, start + 5000));
    EXPECT_TRUE(events.starts_with("K78 ")) << events;
    EXPECT_LT(monotonicClockMs() - start, 1000);
}

TEST(TerminalFrontEnd, WindowChangeRedrawsInTheLoop) {
    Pty pty(25, 80);
    TerminalFrontEnd frontEnd(pty.slave, pty.slave, true);
    platform::Screen screen(frontEnd.rows());
    frontEnd.wait(screen, monotonicClockMs());
    pty.output();
    pty.resize(25, 60);
    ::raise(SIGWINCH);
    frontEnd.wait(screen, monotonicClockMs());
    EXPECT_NE(pty.output().find("needs at least 80×20"), std::string::npos);
    pty.resize(27, 84);
    ::raise(SIGWINCH);
    frontEnd.wait(screen, monotonicClockMs());
    const std::string redrawn = pty.output();
    // The alternate screen is entered afresh at the new size, then drawn in full.
    EXPECT_TRUE(redrawn.starts_with("\x1b[?1049l\x1b[?1049h")) << redrawn.substr(0, 20);
    EXPECT_NE(redrawn.find("\x1b[0m\x1b[2J"), std::string::npos);
    EXPECT_NE(redrawn.find("\x1b[2;3H"), std::string::npos) << "centred one row down, two right";
    // Clicks follow the screen to its new place.
    pty.type("\x1b[<0;3;2M");
    EXPECT_EQ(describeEvents(frontEnd.wait(screen, monotonicClockMs() + 1000)), "M0,0:1");
}

TEST(TerminalFrontEnd, ATerminalShrunkAfterStartShowsTheWindowAndTheNoticeTakesOnlyX) {
    Pty pty(60, 200);
    TerminalFrontEnd frontEnd(pty.slave, pty.slave, true);
    platform::Screen screen(frontEnd.rows());
    ASSERT_EQ(screen.rows(), 50);
    screen.put(3, 15, {'W', 0x07});
    frontEnd.wait(screen, monotonicClockMs());
    pty.output();
    // 80×25: the window's rows are shown, at the top, and keys act.
    pty.resize(25, 80);
    ::raise(SIGWINCH);
    frontEnd.wait(screen, monotonicClockMs());
    const std::string shrunk = pty.output();
    EXPECT_EQ(shrunk.find("needs at least"), std::string::npos) << shrunk;
    EXPECT_NE(shrunk.find("\x1b[4H" + std::string(15, ' ') + 'W'), std::string::npos);
    pty.type("p");
    EXPECT_EQ(describeEvents(frontEnd.wait(screen, monotonicClockMs() + 1000)), "K112");
    // Fewer rows than the window's: the notice, and no key but X.
    pty.resize(19, 80);
    ::raise(SIGWINCH);
    frontEnd.wait(screen, monotonicClockMs());
    EXPECT_NE(pty.output().find("Tondel needs at least 80×20"), std::string::npos);
    pty.type("pf\x1b[A\x1b");
    EXPECT_EQ(describeEvents(frontEnd.wait(screen, monotonicClockMs() + 200)), "");
    pty.type("aXx");
    EXPECT_EQ(describeEvents(frontEnd.wait(screen, monotonicClockMs() + 1000)), "K88 K120");
}

TEST(TerminalFrontEnd, WallClockIsLocalTime) {
    Pty pty(25, 80);
    TerminalFrontEnd frontEnd(pty.slave, pty.slave, false);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    const platform::WallTime wall = frontEnd.now();
    const std::int64_t localMs =
        ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * std::int64_t{1000};
    if (wall.msSinceMidnight < 2000 || localMs < 2000) GTEST_SKIP() << "too close to midnight";
    EXPECT_EQ(wall.year, local.tm_year + 1900);
    EXPECT_EQ(wall.month, local.tm_mon + 1);
    EXPECT_EQ(wall.day, local.tm_mday);
    EXPECT_NEAR(static_cast<double>(wall.msSinceMidnight), static_cast<double>(localMs), 2000);
}

// The zone's offset changing under a running front end, as at a change to daylight saving
// time: the wall clock follows at once.
TEST(TerminalFrontEnd, WallClockFollowsAChangeOfTheZonesOffset) {
    const char* saved = std::getenv("TZ");
    const std::string savedZone = saved != nullptr ? saved : "";
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
    Pty pty(25, 80);
    TerminalFrontEnd frontEnd(pty.slave, pty.slave, false);
    const std::int64_t before = frontEnd.now().msSinceMidnight;
    ::setenv("TZ", "EST+5", 1);  // five hours behind
    ::tzset();
    const std::int64_t after = frontEnd.now().msSinceMidnight;
    if (saved != nullptr) {
        ::setenv("TZ", savedZone.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
    constexpr std::int64_t kDayMs = 86'400'000;
    const std::int64_t shift = ((before - after) % kDayMs + kDayMs) % kDayMs;
    EXPECT_NEAR(static_cast<double>(shift), 5 * 3'600'000.0, 2000);
}

}  // namespace
}  // namespace tondel
