// Interval timers: ticks rounded up on both sides, clock values in hundredths that
// floating point must not round down, the day boundary, and waits that sleep tick by tick.
#include <gtest/gtest.h>

#include "buttons/buttons.h"
#include "platform/console/console.h"
#include "platform/console/console_state.h"
#include "platform/console/wakeups.h"
#include "support/screen_rig.h"

namespace tondel {
namespace {

using testing::ScreenRig;

constexpr std::int64_t kHalfDayMs = 12LL * 3600 * 1000;

class ButtonsTimers : public ::testing::Test {
  protected:
    ButtonsTimers() { TimerStart() = 0; }
    ScreenRig rig;  // the clock starts at noon
};

TEST_F(ButtonsTimers, TocCountsWholeTicksOfElapsedAgainstTicksOfInterval) {
    ASSERT_DOUBLE_EQ(DAYSECONDS(), 43199.99);
    struct Case {
        long interval;
        double start;
        bool passed;
        const char* elapsed;
    };
    // Starts are clock values whose difference from now floating point puts just below
    // the true number of hundredths.
    const Case cases[] = {
        {0, 43199.99, true, "0 ms"},        {55, 43199.99, false, "0 ms"},
        {55, 43199.98, true, "10 ms"},      {56, 43199.94, false, "50 ms"},
        {56, 43199.93, true, "60 ms"},      {200, 43199.83, false, "160 ms"},
        {200, 43199.82, true, "170 ms"},    {1000, 43199.00, false, "990 ms"},
        {1000, 43198.99, true, "1000 ms"},  {10000, 43190.04, false, "9950 ms"},
        {10000, 43190.03, true, "9960 ms"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TOC(c.interval, c.start), c.passed) << c.interval << " after " << c.elapsed;
    }
}

TEST_F(ButtonsTimers, TocWithoutStartUsesTheMark) {
    TimerStart() = 43199.83;
    EXPECT_FALSE(TOC(200));
    TimerStart() = 43199.82;
    EXPECT_TRUE(TOC(200));
    TIC();
    EXPECT_DOUBLE_EQ(TimerStart(), 43199.99);
    EXPECT_FALSE(TOC(55));
}

TEST_F(ButtonsTimers, ElapsedAcrossMidnightIsTheTrueDifference) {
    rig.frontEnd.advance(kHalfDayMs + 400);  // 00:00:00.40 on the next day
    ASSERT_DOUBLE_EQ(DAYSECONDS(), 0.38);
    // From 23:59:59.90 that is 480 ms: nine ticks.
    EXPECT_TRUE(TOC(495, 86399.90));
    EXPECT_FALSE(TOC(496, 86399.90));
}

TEST_F(ButtonsTimers, TicTacSleepsTickByTickForTheInterval) {
    rig.frontEnd.advance(20);  // somewhere inside a tick
    const std::int64_t start = rig.now();
    const long waits = rig.frontEnd.waits();
    TICTAC(200);
    const std::int64_t slept = rig.now() - start;
    EXPECT_GE(slept, 110);
    EXPECT_LE(slept, 220);
    EXPECT_LE(rig.frontEnd.waits() - waits, 4);
    EXPECT_TRUE(TOC(200));

    TIC();
    const std::int64_t trayStart = rig.now();
    TAC(1000);
    EXPECT_GE(rig.now() - trayStart, 990);
    EXPECT_LE(rig.now() - trayStart, 1000 + 55);
}

TEST_F(ButtonsTimers, TacReturnsAtOnceWhenTheIntervalHasPassed) {
    const long waits = rig.frontEnd.waits();
    TAC(1000);  // the mark is still midnight
    TIC();
    rig.frontEnd.advance(300);
    TAC(200);
    EXPECT_EQ(rig.frontEnd.waits(), waits);
}

// TOC tells the clock when its answer will turn: a wait that sleeps until then wakes on the
// very tick at which TOC is true, and one tick before it TOC is still false.
TEST_F(ButtonsTimers, TocNotesTheTickAtWhichItTurnsTrue) {
    constexpr std::int64_t kToMidnightMs = kHalfDayMs - 300;  // 23:59:59.70
    for (const long interval : {56L, 200L, 1000L, 2000L, 10000L}) {
        for (const std::int64_t startAt : {std::int64_t{7}, kToMidnightMs}) {
            ScreenRig local;
            local.frontEnd.advance(startAt);
            const double start = DAYSECONDS();
            local.console.notes = platform::WakeNotes{};
            ASSERT_FALSE(TOC(interval, start));
            ASSERT_TRUE(local.console.notes.eventMs) << interval;
            const std::int64_t day = local.console.dayClockMs();
            const std::int64_t due = *local.console.notes.eventMs - local.now();
            const std::int64_t tick = platform::tickAtOrAfter(day + due) - day;
            local.frontEnd.advance(tick - 1);
            EXPECT_FALSE(TOC(interval, start)) << interval << " ms from " << startAt;
            local.frontEnd.advance(1);
            EXPECT_TRUE(TOC(interval, start)) << interval << " ms from " << startAt;
        }
    }
}

// Setting the wall clock (a change to or from daylight saving time, or the time being set)
// moves the time of day and the date at once, while a running interval neither fires nor
// stalls: it ends when the monotonic clock says it has.
TEST(ButtonsTimersWallClock, ASetClockMovesTheTimeOfDayButNoInterval) {
    struct Case {
        std::int64_t shiftMs;
        const char* time;
        const char* date;
    };
    const Case cases[] = {
        {3'600'000, "13:00:00", "12/22/26"},
        {-3'600'000, "11:00:00", "12/22/26"},
        {13 * 3'600'000, "01:00:00", "12/23/26"},
        {-12 * 3'600'000 - 1000, "23:59:59", "12/21/26"},
    };
    for (const Case& c : cases) {
        ScreenRig rig;  // noon
        TIC();
        const double day = DAYSECONDS();
        rig.frontEnd.advance(100);
        rig.frontEnd.setWallClockBy(c.shiftMs);
        EXPECT_EQ(DAYTIME(), c.time) << c.shiftMs;
        EXPECT_EQ(DTOC(TODAY()), c.date) << c.shiftMs;
        EXPECT_NEAR(DAYSECONDS(), day + 0.1, 0.06) << c.shiftMs;
        EXPECT_FALSE(TOC(200)) << c.shiftMs;
        rig.frontEnd.advance(70);
        EXPECT_TRUE(TOC(200)) << c.shiftMs;
    }
}

}  // namespace
}  // namespace tondel
