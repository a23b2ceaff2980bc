// The drive poll of every pass: follows the door, loads a disc's track table, notices the
// end of play and data tracks; and PlayToEnd, the one way the player starts playback.
#include <utility>

#include "display/digits.h"
#include "frame/frame.h"
#include "platform/console/console.h"
#include "platform/trace.h"
#include "player/player.h"

namespace tondel {
namespace {

constexpr long kNoDiscTimeoutMs = 10000;
constexpr long kDataTrackDelayMs = 1000;
// Track numbers a disc can carry.
constexpr int kLowestTrack = 1;
constexpr int kHighestTrack = 99;

void setButtons(ButtonTable& buttons, int first, int last, int state) {
    for (int index = first; index <= last; ++index) NEWETATBOU(buttons, index, state);
}

// The Lock button offers the opposite of the door's lock state.
void followLock(ButtonTable& buttons, const DriveState& drive) {
    const bool offersUnlock = GETHKBOUTO(buttons, BtnLock) == "U";
    if (drive.doorLocked && !offersUnlock) NEWTXTBOUT(buttons, BtnLock, "U", "~nLock");
    if (!drive.doorLocked && offersUnlock) NEWTXTBOUT(buttons, BtnLock, "L", "~ock");
}

void noDrive(ButtonTable& buttons, const DriveState& drive, PlayerState& state) {
    if (GETETATBOU(buttons, BtnTime) == Greyed) return;
    for (int index : {BtnTime, BtnMode, BtnLock, BtnEject}) NEWETATBOU(buttons, index, Greyed);
    state.status = drive.lastError == 1 ? StNoMscdex : StNoCdrom;
    CLEARDIGIT();
}

// The disc's track table is in: show it playing, paused or stopped as the drive has it.
void discLoaded(ButtonTable& buttons, DriveState& drive, DiscInfo& disc, const TrackTable& tracks,
                PlayerState& state) {
    setButtons(buttons, BtnPlay, BtnNext, Up);
    if (drive.busy) {
        state.status = StPlaying;
        state.timeMode = TimeTrack;
        NEWETATBOU(buttons, BtnPlay, Down);
        return;
    }
    CDAUSTATUS(drive);
    if (drive.paused) {
        state.status = StPause;
        NEWETATBOU(buttons, BtnPause, Down);
        state.timeMode = TimeTrack;
        return;
    }
    disc.currentTrack = disc.firstTrack;
    if (state.playMode == ModeAutoPlay) {
        NEWETATBOU(buttons, BtnPlay, Down);
        state.timeMode = TimeTrack;
        PlayToEnd(drive, disc, trackAt(tracks, disc.currentTrack)->start);
        state.status = StPlaying;
        return;
    }
    state.status = StStop;
    NEWETATBOU(buttons, BtnStop, Down);
}

// A disc behind a closed door that has no table yet: begin or continue the load attempt.
void loadDisc(ButtonTable& buttons, DriveState& drive, DiscInfo& disc, TrackTable& tracks,
              PlayerState& state) {
    if (state.status != StInit) {
        followLock(buttons, drive);
        DISPLAYWAI();
        state.status = StInit;
        state.entryTime.reset();
        state.entryTrack = 0;
        LoadStartTime() = DAYSECONDS();
    }
    if (INIT_CD(drive, disc, tracks, state)) {
        discLoaded(buttons, drive, disc, tracks, state);
    } else if (state.status == StDataDisc) {
        CLEARDIGIT();
    } else if (TOC(kNoDiscTimeoutMs, LoadStartTime())) {
        state.status = StNoDisc;
        CLEARDIGIT();
    }
}

void doorOpened(ButtonTable& buttons, PlayerState& state) {
    CLEARDIGIT();
    setButtons(buttons, BtnPlay, BtnNext, Greyed);
    state.status = StOpen;
}

// Playing, but the drive has stopped or the play has run into a data track.
void playEnded(ButtonTable& buttons, DiscInfo& disc, const TrackTable& tracks, PlayerState& state) {
    if (isDataTrack(disc, tracks, disc.currentTrack)) {
        TICTAC(kDataTrackDelayMs);
        state.status = StDataTrack;
        state.timeMode = TimeTrack;
    } else {
        state.status = StStop;
        state.timeMode = TimeDisc;
        disc.currentTrack = disc.firstTrack;
    }
    NEWETATBOU(buttons, BtnPlay, Up);
    NEWETATBOU(buttons, BtnStop, Down);
}

bool plausibleDisc(const DiscInfo& disc) {
    return disc.firstTrack >= kLowestTrack && disc.lastTrack <= kHighestTrack &&
           disc.firstTrack <= disc.lastTrack;
}

}  // namespace

bool isTrack(const DiscInfo& disc, const TrackTable& tracks, int track) {
    return track >= disc.firstTrack && track <= disc.lastTrack && trackAt(tracks, track) != nullptr;
}

bool isDataTrack(const DiscInfo& disc, const TrackTable& tracks, int track) {
    return isTrack(disc, tracks, track) && trackAt(tracks, track)->dataTrack;
}

std::optional<int> nextAudioTrack(const DiscInfo& disc, const TrackTable& tracks) {
    int track = disc.currentTrack + 1;
    while (track <= disc.lastTrack && isDataTrack(disc, tracks, track)) ++track;
    if (track > disc.lastTrack) return std::nullopt;
    return track;
}

bool readPosition(DriveState& drive, DiscInfo& disc, const TrackTable& tracks, int timeSelector) {
    const int previous = disc.currentTrack;
    if (!CDAUQINFO(drive, disc, timeSelector)) return false;
    if (isTrack(disc, tracks, disc.currentTrack)) return true;
    // Past the last track (the lead-out reports track AAh): the play is at the end of the
    // track it was in, so show that track and, in track time, its full length.
    disc.currentTrack = isTrack(disc, tracks, previous) ? previous : disc.lastTrack;
    if (timeSelector != TimeDisc) {
        const TrackEntry* entry = trackAt(tracks, disc.currentTrack);
        RBTOTIME(disc, entry != nullptr ? entry->length : 0);
        disc.trackIndex = 1;
    }
    return true;
}

void GETSTATUS(ButtonTable& buttons, DriveState& drive, DiscInfo& disc, TrackTable& tracks,
               PlayerState& state) {
    PROC();
    if (drive.driveNumber == -1) {
        noDrive(buttons, drive, state);
        return;
    }
    CDDVSTATUS(drive);
    const bool loaded = GETETATBOU(buttons, BtnRewind) != Greyed;
    if (drive.doorClosed && !loaded && state.status != StDataDisc && state.status != StNoDisc) {
        loadDisc(buttons, drive, disc, tracks, state);
    } else if (!drive.doorClosed && state.status != StOpen) {
        doorOpened(buttons, state);
    } else if (state.status == StPlaying &&
               (!drive.busy || isDataTrack(disc, tracks, disc.currentTrack))) {
        playEnded(buttons, disc, tracks, state);
    }
}

bool INIT_CD(DriveState& drive, DiscInfo& disc, TrackTable& tracks, PlayerState& state) {
    PROC();
    if (!CDDKINFO(drive, disc, state)) return false;
    // Track numbers index the table; a disc reporting none that fit is not loaded.
    if (!plausibleDisc(disc)) return false;
    TrackTable table;
    table.entries.resize(static_cast<std::size_t>(disc.lastTrack) + 1);
    for (int t = disc.firstTrack; t <= disc.lastTrack; ++t) {
        CDTKINFO(drive, t, table.entries[static_cast<std::size_t>(t)]);
    }
    for (int t = disc.firstTrack; t < disc.lastTrack; ++t) {
        TrackEntry& entry = table.entries[static_cast<std::size_t>(t)];
        entry.length = RBSUBSTR(entry.start, table.entries[static_cast<std::size_t>(t) + 1].start);
    }
    TrackEntry& last = table.entries[static_cast<std::size_t>(disc.lastTrack)];
    last.length = RBSUBSTR(last.start, disc.leadOut);
    tracks = std::move(table);
    return true;
}

void PlayToEnd(DriveState& drive, const DiscInfo& disc, RedBookAddress start) {
    PROC();
    // The whole span to the lead-out: the HSG number of the span would leave its last
    // 150 frames unplayed.
    CDPLAY(drive, start, spanFrames(RBSUBSTR(start, disc.leadOut)));
}

}  // namespace tondel
