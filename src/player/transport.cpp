// The transport commands: 15-second steps, next and previous track, pause, play or resume,
// stop, and the digits of a typed track number. Requests go out without waiting for their
// effect; the next poll corrects the status if the drive did not follow.
#include "player/transport.h"

#include "display/refresh.h"
#include "frame/frame.h"
#include "platform/console/console.h"

namespace tondel {
namespace {

constexpr int kStepSeconds = 15;

void playFrom(DriveState& drive, const DiscInfo& disc, const TrackTable& tracks, int track) {
    if (const TrackEntry* entry = trackAt(tracks, track)) PlayToEnd(drive, disc, entry->start);
}

// A step taken while paused starts playback.
void markResumed(ButtonTable& buttons, PlayerState& state) {
    NEWETATBOU(buttons, BtnPause, Up);
    NEWETATBOU(buttons, BtnPlay, Down);
    state.status = StPlaying;
}

// The disc position 15 seconds on or back from the time held in the record; false when it
// lies before the start of the disc (a negative minute).
bool stepPosition(DiscInfo& disc, bool forward) {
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

// True when a play from the address would have nothing to play: it runs to the lead-out.
bool pastEnd(const DiscInfo& disc, RedBookAddress target) {
    return target >= disc.leadOut;
}

void seekTo(DriveState& drive, DiscInfo& disc, const TrackTable& tracks, PlayerState& state,
            bool forward) {
    const bool inDisc = stepPosition(disc, forward);
    const TrackEntry* first = trackAt(tracks, disc.firstTrack);
    RedBookAddress target = inDisc ? TIMETORB(disc) : 0;
    if (first != nullptr && (!inDisc || target < first->start)) target = first->start;
    if (pastEnd(disc, target)) {
        // Nothing new to play: a running play goes on to its end, a paused one resumes.
        if (state.status == StPause) CDRESUME(drive);
        return;
    }
    CDSTOP(drive);
    PlayToEnd(drive, disc, target);
}

int nextTrack(const DiscInfo& disc, const TrackTable& tracks) {
    return nextAudioTrack(disc, tracks).value_or(disc.lastTrack);
}

int previousTrack(const DiscInfo& disc, const TrackTable& tracks) {
    int track = disc.currentTrack - 1;
    while (track >= disc.firstTrack && isDataTrack(disc, tracks, track)) --track;
    return track < disc.firstTrack ? disc.firstTrack : track;
}

}  // namespace

void refresh(ButtonTable& buttons, DriveState& drive, DiscInfo& disc, TrackTable& tracks,
             PlayerState& state, MouseState& mouse) {
    DISPACTION(buttons, drive, disc, tracks, state, mouse, GETETATBOU(buttons, BtnRewind));
}

void seekCommand(ButtonTable& buttons, DriveState& drive, DiscInfo& disc, TrackTable& tracks,
                 PlayerState& state, MouseState& mouse, bool forward) {
    const int button = forward ? BtnForward : BtnRewind;
    NEWETATBOU(buttons, button, Down);
    refresh(buttons, drive, disc, tracks, state, mouse);
    TIC();
    // Without a position there is nothing to step from.
    const bool located = readPosition(drive, disc, tracks, TimeDisc);
    NEWETATBOU(buttons, button, Up);
    if (located) {
        seekTo(drive, disc, tracks, state, forward);
        if (state.status == StPause) markResumed(buttons, state);
    }
    TAC(kPressMs);
}

void trackCommand(ButtonTable& buttons, DriveState& drive, DiscInfo& disc, TrackTable& tracks,
                  PlayerState& state, MouseState& mouse, bool next) {
    const int button = next ? BtnNext : BtnPrevious;
    NEWETATBOU(buttons, button, Down);
    refresh(buttons, drive, disc, tracks, state, mouse);
    TIC();
    NEWETATBOU(buttons, button, Up);
    disc.currentTrack = next ? nextTrack(disc, tracks) : previousTrack(disc, tracks);
    if (state.status == StPlaying || state.status == StPause) {
        CDSTOP(drive);
        playFrom(drive, disc, tracks, disc.currentTrack);
        if (state.status == StPause) markResumed(buttons, state);
    } else {
        state.timeMode = TimeTrack;
    }
    TAC(kPressMs);
}

void pauseCommand(ButtonTable& buttons, DriveState& drive, PlayerState& state) {
    NEWETATBOU(buttons, BtnPause, Down);
    NEWETATBOU(buttons, BtnPlay, Up);
    state.status = StPause;
    CDSTOP(drive);
}

void playCommand(ButtonTable& buttons, DriveState& drive, DiscInfo& disc, TrackTable& tracks,
                 PlayerState& state, MouseState& mouse) {
    NEWETATBOU(buttons, BtnPlay, Down);
    if (state.status == StPause) {
        NEWETATBOU(buttons, BtnPause, Up);
        refresh(buttons, drive, disc, tracks, state, mouse);
        CDRESUME(drive);
    } else {
        NEWETATBOU(buttons, BtnStop, Up);
        state.timeMode = TimeTrack;
        refresh(buttons, drive, disc, tracks, state, mouse);
        if (state.playMode == ModeShuffle) disc.currentTrack = randomTrack(disc);
        playFrom(drive, disc, tracks, disc.currentTrack);
    }
    state.status = StPlaying;
}

void stopCommand(ButtonTable& buttons, DriveState& drive, DiscInfo& disc, PlayerState& state) {
    NEWETATBOU(buttons, BtnStop, Down);
    NEWETATBOU(buttons, state.status == StPlaying ? BtnPlay : BtnPause, Up);
    state.status = StStop;
    state.timeMode = TimeDisc;
    // The first stop halts the play keeping its position, the second drops that position.
    CDSTOP(drive);
    CDSTOP(drive);
    disc.currentTrack = disc.firstTrack;
}

void digitCommand(const DiscInfo& disc, PlayerState& state, int digit) {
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
