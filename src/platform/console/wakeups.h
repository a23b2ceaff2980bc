// When the console's waits return: every clock tick (the old loop, kept for measuring), or
// only at the first tick at which something the program read since the last wait can read
// differently. The readers note those moments here; docs/wakeups.md gives the rule.
#pragma once

#include "platform/internal.h"

#include <cstdint>
#include <optional>
#include <span>

#include "platform/console/console.h"

namespace tondel::platform {

enum class WaitRule {
    EveryTick,  // every wait returns at the next clock tick
    OnChange,   // a wait returns at the first tick at which a reading can change
};

// What the readings of one stretch between two waits have asked for.
struct WakeNotes {
    // The earliest monotonic time at which a reading can change that the stretch reading
    // it draws or acts on at once (the shown play time's next second, the time of day, a
    // play-mode step's moment), leaving nothing for a later stretch to draw.
    std::optional<std::int64_t> shownMs;
    // The earliest monotonic time at which a reading can change that the program may act
    // on (a play's end, a spin-up's end, a track change, a time-out it compares).
    std::optional<std::int64_t> eventMs;
    // Something was set in motion (input taken, a drive command, a key queued, an event
    // reached): the next wait returns at the next tick.
    bool unsettled = false;

    static void earliest(std::optional<std::int64_t>& noted, std::int64_t ms) {
        if (!noted || ms < *noted) noted = ms;
    }
};

// The readers' side, on the installed console; without one they do nothing. Delays are
// from now; times of the wall clock (the time of day shown) and of the day clock (which
// paces waits and time-outs) are milliseconds after midnight, today's or, when they are
// not later than now, tomorrow's.
void wakeToShowIn(std::int64_t delayMs);
void wakeToShowAtWallMs(std::int64_t msSinceMidnight);
void wakeForEventIn(std::int64_t delayMs);
void wakeForEventAtDayClockMs(std::int64_t msSinceMidnight);
// The program has been set in motion: do not sleep past the next tick.
void wakeSoon();

// What turns frames of the drive's play into time: the CD extension that last answered a
// position, counting from that position.
class PlayClock {
  public:
    virtual ~PlayClock() = default;
    // Milliseconds until the play has gone `frames` frames past the position last
    // answered; nullopt when it does not play that far.
    virtual std::optional<std::int64_t> msUntilPlayed(std::int64_t frames) = 0;
};
// nullptr: none. Uninstalling clears only the clock installed.
void installPlayClock(PlayClock* clock);
void uninstallPlayClock(PlayClock* clock);
// The time shown from the play position moves on after `frames` frames of play.
void notePlayTimeDue(std::int64_t frames);

// The play marks the program announced (none until it has), and a count of announcements,
// for a drive in another process that must be told them again.
std::span<const PlayMark> playMarks();
std::uint64_t playMarksAnnounced();

// The first BIOS clock tick of the day clock at or after `dayMs` (milliseconds since
// midnight); ticks restart at midnight.
std::int64_t tickAtOrAfter(std::int64_t dayMs);

}  // namespace tondel::platform
