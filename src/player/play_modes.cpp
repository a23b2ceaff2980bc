// The play modes run from the refresh (Scan, Shuffle, Repeat), the random track choice, and
// the commit of a track number typed on the keyboard.
#include <cmath>
#include <cstdint>

#include "platform/console/console.h"
#include "platform/trace.h"
#include "player/player.h"

namespace tondel {
namespace {

constexpr std::int64_t kRandomModulus = 7875;
constexpr long kEntryTimeoutMs = 2000;
// Scan moves on once the position in the track is past this many seconds.
constexpr int kScanSeconds = 10;

std::int64_t nextSeed(std::int64_t s) {
    return (s * 421 + 1663) % kRandomModulus;
}

int pickTrack(std::int64_t s, int n) {
    return static_cast<int>(static_cast<double>(s) / static_cast<double>(kRandomModulus) * n) + 1;
}

void playTrack(DriveState& drive, const DiscInfo& disc, const TrackTable& tracks) {
    CDSTOP(drive);
    if (const TrackEntry* entry = trackAt(tracks, disc.currentTrack)) {
        PlayToEnd(drive, disc, entry->start);
    }
}

void scanStep(DriveState& drive, DiscInfo& disc, const TrackTable& tracks) {
    if (!readPosition(drive, disc, tracks, TimeTrack)) return;
    if (disc.minutes <= 0 && disc.seconds <= kScanSeconds) return;
    const std::optional<int> next = nextAudioTrack(disc, tracks);
    if (!next) {
        disc.currentTrack = disc.lastTrack;
        CDSTOP(drive);
        CDSTOP(drive);
        return;
    }
    disc.currentTrack = *next;
    playTrack(drive, disc, tracks);
}

// Where the steps below look at the position, for the waits: the first frame past Scan's
// seconds into a track, and the frames left to the end at which nearEnd's two windows
// open (2 s 49 frames and 0 s 74 frames; the first runs on through 1 s 51 frames).
constexpr PlayMark kPlayModeMarks[] = {
    {false, (kScanSeconds + 1) * 75},
    {true, 2 * 75 + 49},
    {true, 74},
};

// True inside the window about two seconds before the end of the track.
bool nearEnd(const DiscInfo& left) {
    return left.minutes == 0 &&
           ((left.seconds < 2 && left.frames > 50) || (left.seconds == 2 && left.frames < 50));
}

void endStep(DriveState& drive, DiscInfo& disc, const TrackTable& tracks, int playMode) {
    if (!readPosition(drive, disc, tracks, TimeTrack)) return;
    RBTISUBSTR(disc, trackAt(tracks, disc.currentTrack)->length);
    if (!nearEnd(disc)) return;
    if (playMode == ModeShuffle) {
        disc.currentTrack = randomTrack(disc);
        playTrack(drive, disc, tracks);
    } else if (disc.currentTrack == disc.lastTrack) {
        disc.currentTrack = disc.firstTrack;
        playTrack(drive, disc, tracks);
    }
}

}  // namespace

std::span<const PlayMark> playModeMarks() {
    return kPlayModeMarks;
}

int RANDOM(int n, int avoid) {
    PROC();
    std::int64_t s = std::llround(DAYSECONDS() * 100);
    s = nextSeed(s);
    if (n > 1) {
        while (pickTrack(s, n) == avoid) s = nextSeed(s);
    }
    return pickTrack(s, n);
}

int randomTrack(const DiscInfo& disc) {
    const int offset = disc.firstTrack - 1;
    return RANDOM(disc.lastTrack - offset, disc.currentTrack - offset) + offset;
}

void playStep(DriveState& drive, DiscInfo& disc, TrackTable& tracks, PlayerState& state) {
    if (state.playMode == ModeScan) {
        scanStep(drive, disc, tracks);
    } else if (state.playMode == ModeShuffle || state.playMode == ModeRepeat) {
        endStep(drive, disc, tracks, state.playMode);
    }
}

bool commitTrack(DriveState& drive, DiscInfo& disc, const TrackTable& tracks, PlayerState& state) {
    if (!state.entryTime) return false;
    const bool noFurtherDigit = state.entryTrack * 10 > disc.lastTrack;
    if (!TOC(kEntryTimeoutMs, state.entryTime) && !noFurtherDigit) return false;
    const int typed = state.entryTrack;
    state.entryTrack = 0;
    state.entryTime.reset();
    // A number below the disc's first track names no track: it is dropped.
    if (!isTrack(disc, tracks, typed)) return false;
    disc.currentTrack = typed;
    if (state.status == StPlaying) {
        playTrack(drive, disc, tracks);
    } else {
        KEYBOARD("P");
    }
    return true;
}

}  // namespace tondel
