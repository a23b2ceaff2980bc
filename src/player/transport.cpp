// The transport commands: 15-second steps, next and previous track, pause, play or resume,
// stop, and the digits of a typed track number. Requests go out without waiting for their
// effect; the next poll corrects the status if the drive did not follow.
#include "player/transport.h"

#include "display/refresh.h"
#include "frame/frame.h"
#include "platform/console/console.h"
#include "platform/trace.h"

namespace tondel {
namespace {

constexpr int kStepSeconds = 15;

void PLAYFROM(DriveState& drive, const DiscInfo& disc, const TrackTable& tracks, int track) {
    PROC();
    if (const TrackEntry* entry = trackAt(tracks, track)) PlayToEnd(drive, disc, entry->start);
}

// A step taken while paused starts playback.
void RESUMED(ButtonTable& buttons, PlayerState& state) {
    PROC();
    NEWETATBOU(buttons, BtnPause, Up);
    NEWETATBOU(buttons, BtnPlay, Down);
    state.status = StPlaying;
}

// The disc position 15 seconds on or back from the time held in the record; false when it
// lies before the start of the disc (a negative minute).
bool STEPPED(DiscInfo& disc, bool forward) {
    PROC();
    if (forward) {
        disc.seconds += kStepSeconds;
        if (disc.seconds >= 60) {
            disc.seconds -= 60;
            disc.minutes += 1;
        }
    } else {
        if (disc.seconds < kStepSeconds) {
            disc.seconds += 60;
            disc.minutes -= 1;
        }
        disc.seconds -= kStepSeconds;
    }
    return disc.minutes >= 0;
}

// True when a play from the address would end before it began: the play runs to two
// seconds before the lead-out.
bool PASTEND(const DiscInfo& disc, RedBookAddress target) {
    PROC();
    return target >= disc.leadOut || RBTOSIERRA(RBSUBSTR(target, disc.leadOut)) <= 0;
}

void SEEKTO(DriveState& drive, DiscInfo& disc, const TrackTable& tracks, PlayerState& state,
            bool forward) {
    PROC();
    const bool inDisc = STEPPED(disc, forward);
    const TrackEntry* first = trackAt(tracks, disc.firstTrack);
    RedBookAddress target = inDisc ? TIMETORB(disc) : 0;
    if (first != nullptr && (!inDisc || target < first->start)) target = first->start;
    if (PASTEND(disc, target)) {
        // Nothing new to play: a running play goes on to its end, a paused one resumes.
        if (state.status == StPause) CDRESUME(drive);
        return;
    }
    CDSTOP(drive);
    PlayToEnd(drive, disc, target);
}

int NEXTTRACK(const DiscInfo& disc, const TrackTable& tracks) {
    PROC();
    return nextAudioTrack(disc, tracks).value_or(disc.lastTrack);
}

int PREVTRACK(const DiscInfo& disc, const TrackTable& tracks) {
    PROC();
    int track = disc.currentTrack - 1;
    while (track >= disc.firstTrack && ISDATATRK(disc, tracks, track)) --track;
    return track < disc.firstTrack ? disc.firstTrack : track;
}

}  // namespace

void REFRESH(ButtonTable& buttons, DriveState& drive, DiscInfo& disc, TrackTable& tracks,
             PlayerState& state, MouseState& mouse) {
    PROC();
    DISPACTION(buttons, drive, disc, tracks, state, mouse, GETETATBOU(buttons, BtnRewind));
}

void SEEKCMD(ButtonTable& buttons, DriveState& drive, DiscInfo& disc, TrackTable& tracks,
             PlayerState& state, MouseState& mouse, bool forward) {
    PROC();
    const int button = forward ? BtnForward : BtnRewind;
    NEWETATBOU(buttons, button, Down);
    REFRESH(buttons, drive, disc, tracks, state, mouse);
    TIC();
    // Without a position there is nothing to step from.
    const bool located = CDPOSITION(drive, disc, tracks, TimeDisc);
    NEWETATBOU(buttons, button, Up);
    if (located) {
        SEEKTO(drive, disc, tracks, state, forward);
        if (state.status == StPause) RESUMED(buttons, state);
    }
    TAC(kPressMs);
}

void TRACKCMD(ButtonTable& buttons, DriveState& drive, DiscInfo& disc, TrackTable& tracks,
              PlayerState& state, MouseState& mouse, bool next) {
    PROC();
    const int button = next ? BtnNext : BtnPrevious;
    NEWETATBOU(buttons, button, Down);
    REFRESH(buttons, drive, disc, tracks, state, mouse);
    TIC();
    NEWETATBOU(buttons, button, Up);
    disc.currentTrack = next ? NEXTTRACK(disc, tracks) : PREVTRACK(disc, tracks);
    if (state.status == StPlaying || state.status == StPause) {
        CDSTOP(drive);
        PLAYFROM(drive, disc, tracks, disc.currentTrack);
        if (state.status == StPause) RESUMED(buttons, state);
    } else {
        state.timeMode = TimeTrack;
    }
    TAC(kPressMs);
}

void PAUSECMD(ButtonTable& buttons, DriveState& drive, PlayerState& state) {
    PROC();
    NEWETATBOU(buttons, BtnPause, Down);
    NEWETATBOU(buttons, BtnPlay, Up);
    state.status = StPause;
    CDSTOP(drive);
}

void PLAYCMD(ButtonTable& buttons, DriveState& drive, DiscInfo& disc, TrackTable& tracks,
             PlayerState& state, MouseState& mouse) {
    PROC();
    NEWETATBOU(buttons, BtnPlay, Down);
    if (state.status == StPause) {
        NEWETATBOU(buttons, BtnPause, Up);
        REFRESH(buttons, drive, disc, tracks, state, mouse);
        CDRESUME(drive);
    } else {
        NEWETATBOU(buttons, BtnStop, Up);
        state.timeMode = TimeTrack;
        REFRESH(buttons, drive, disc, tracks, state, mouse);
        if (state.playMode == ModeShuffle) disc.currentTrack = RANDOMTRK(disc);
        PLAYFROM(drive, disc, tracks, disc.currentTrack);
    }
    state.status = StPlaying;
}

void STOPCMD(ButtonTable& buttons, DriveState& drive, DiscInfo& disc, PlayerState& state) {
    PROC();
    NEWETATBOU(buttons, BtnStop, Down);
    NEWETATBOU(buttons, state.status == StPlaying ? BtnPlay : BtnPause, Up);
    state.status = StStop;
    state.timeMode = TimeDisc;
    // The first stop halts the play keeping its position, the second drops that position.
    CDSTOP(drive);
    CDSTOP(drive);
    disc.currentTrack = disc.firstTrack;
}

void DIGITCMD(const DiscInfo& disc, PlayerState& state, int digit) {
    PROC();
    if (state.entryTrack == 0) {
        if (digit > 0 && digit <= disc.lastTrack) {
            state.entryTrack = digit;
            state.entryTime = DAYSECONDS();
        }
    } else if (state.entryTrack * 10 + digit <= disc.lastTrack) {
        state.entryTrack = state.entryTrack * 10 + digit;
    }
}

}  // namespace tondel
