// The user commands: one hot-key or clicked button per pass, checked against the player's
// state, shown as a pressed button, sent to the drive and paced by a short wait.
#include "display/refresh.h"
#include "frame/frame.h"
#include "platform/trace.h"
#include "player/player.h"
#include "player/transport.h"
#include "windows/windows.h"

namespace tondel {
namespace {

// Turns one key into at most one command per call. USER_ACTIO picks the command by an ordered
// chain of tests, and discCommand continues the chain for keys that need a loaded disc. The
// commands here set the button Down and update the player's state before refresh, so that the pass
// shows both, then bring the button Up again. They share the button table and PlayerState with the
// poll, which completes some changes on a later pass, such as the status after the tray has
// opened.
constexpr long kTrayMs = 1000;

// Info or SB mixer: the button shows pressed, its window runs until closed, and the button
// comes up again.
void windowCommand(ButtonTable& buttons, DriveState& drive, DiscInfo& disc, TrackTable& tracks,
                   PlayerState& state, MouseState& mouse, int button) {
    NEWETATBOU(buttons, button, Down);
    refresh(buttons, drive, disc, tracks, state, mouse);
    TICTAC(kPressMs);
    if (button == BtnInfo) {
        MYINFO(buttons, drive, disc, tracks, state, mouse);
    } else {
        MYMIXER(buttons, drive, disc, tracks, state, mouse);
    }
    NEWETATBOU(buttons, button, Up);
}

void exitCommand(ButtonTable& buttons, DriveState& drive, DiscInfo& disc, TrackTable& tracks,
                 PlayerState& state, MouseState& mouse) {
    NEWETATBOU(buttons, BtnExit, Down);
    // Set before refresh because this is the loop's last one: mainPass returns at once on Exit and
    // skips DISPACTION.
    state.status = StExit;
    refresh(buttons, drive, disc, tracks, state, mouse);
    NEWETATBOU(buttons, BtnExit, Up);
    TICTAC(kPressMs);
}

// Stopped or on a data track only Disc Time and Track Time alternate; otherwise all four
// time modes cycle.
void timeCommand(ButtonTable& buttons, DriveState& drive, DiscInfo& disc, TrackTable& tracks,
                 PlayerState& state, MouseState& mouse) {
    NEWETATBOU(buttons, BtnTime, Down);
    if (state.status == StStop || state.status == StDataTrack) {
        // From either of the two remaining-time modes (21 or 22) this goes back to Disc Time (19).
        state.timeMode = state.timeMode < TimeTrack ? TimeTrack : TimeDisc;
    } else {
        // Relies on the four modes being consecutive: 19, 20, 21, 22, then 19 again.
        state.timeMode = state.timeMode < TimeTrackLeft ? state.timeMode + 1 : TimeDisc;
    }
    refresh(buttons, drive, disc, tracks, state, mouse);
    NEWETATBOU(buttons, BtnTime, Up);
    TICTAC(kPressMs);
}

// Opens the tray when the poll found the door closed, else closes it; either way the
// command lasts a second, so the tray has moved before the next poll.
void trayCommand(ButtonTable& buttons, DriveState& drive, DiscInfo& disc, TrackTable& tracks,
                 PlayerState& state, MouseState& mouse) {
    TIC();
    if (drive.doorClosed) {
        // Playback is stopped before the tray opens. The status still tells which button was held
        // down, and it is left as it is: GETSTATUS sets StOpen and greys the disc buttons once it
        // finds the door open.
        if (state.status == StPlaying || state.status == StPause) {
            CDSTOP(drive);
            NEWETATBOU(buttons, state.status == StPlaying ? BtnPlay : BtnPause, Up);
        }
        NEWETATBOU(buttons, BtnEject, Down);
        refresh(buttons, drive, disc, tracks, state, mouse);
        CDOPEN(drive);
    } else {
        // Any status but StDataDisc and StNoDisc lets the poll try to load a disc behind a closed
        // door, so this also clears the way for a new attempt.
        state.status = StClosing;
        state.timeMode = TimeDisc;
        NEWETATBOU(buttons, BtnEject, Down);
        refresh(buttons, drive, disc, tracks, state, mouse);
        CDCLOSE(drive);
    }
    NEWETATBOU(buttons, BtnEject, Up);
    TAC(kTrayMs);
}

void lockCommand(ButtonTable& buttons, DriveState& drive, DiscInfo& disc, TrackTable& tracks,
                 PlayerState& state, MouseState& mouse, bool unlock) {
    NEWETATBOU(buttons, BtnLock, Down);
    refresh(buttons, drive, disc, tracks, state, mouse);
    TIC();
    if (unlock) {
        // The button now offers the opposite action. Its hot-key has to change with its text,
        // since USER_ACTIO accepts L or U only when it matches the button's current hot-key.
        NEWTXTBOUT(buttons, BtnLock, "L", "~ock");
        CDLOCK(drive, 0);
    } else {
        NEWTXTBOUT(buttons, BtnLock, "U", "~nLock");
        CDLOCK(drive, 1);
    }
    NEWETATBOU(buttons, BtnLock, Up);
    TAC(kPressMs);
}

void modeCommand(ButtonTable& buttons, DriveState& drive, DiscInfo& disc, TrackTable& tracks,
                 PlayerState& state, MouseState& mouse) {
    NEWETATBOU(buttons, BtnMode, Down);
    // Steps through the consecutive rows 14 to 18, then returns to ModeNormal.
    state.playMode = state.playMode < ModeRepeat ? state.playMode + 1 : ModeNormal;
    refresh(buttons, drive, disc, tracks, state, mouse);
    NEWETATBOU(buttons, BtnMode, Up);
    TICTAC(kPressMs);
}

// The commands that need a loaded disc.
void discCommand(ButtonTable& buttons, DriveState& drive, DiscInfo& disc, TrackTable& tracks,
                 PlayerState& state, MouseState& mouse, char key) {
    const bool running = state.status == StPlaying || state.status == StPause;
    if ((key == 'F' || key == 'R') && running) {
        seekCommand(buttons, drive, disc, tracks, state, mouse, key == 'F');
    } else if ((key == 'N' && disc.currentTrack < disc.lastTrack) || key == 'V') {
        // N is ignored on the last track, while V is passed on from any track, the first included.
        trackCommand(buttons, drive, disc, tracks, state, mouse, key == 'N');
    } else if (key == 'A' && state.status == StPlaying) {
        pauseCommand(buttons, drive, state);
    } else if (key == 'P' && state.status != StPlaying) {
        playCommand(buttons, drive, disc, tracks, state, mouse);
    } else if (key == 'S' && running) {
        stopCommand(buttons, drive, disc, state);
    } else if (key >= '0' && key <= '9' && state.status != StPause) {
        // Digits are ignored during a pause; otherwise '7' is handed on as the number 7.
        digitCommand(disc, state, key - '0');
    }
}

}  // namespace

// Returns true only for Exit, which ends the main loop. The order of the tests matters: Info, the
// mixer and Exit come before the drive test, so they work without a drive, and everything after it
// may assume one.
bool USER_ACTIO(ButtonTable& buttons, DriveState& drive, DiscInfo& disc, TrackTable& tracks,
                PlayerState& state, MouseState& mouse, const std::optional<std::string>& key) {
    PROC();
    if (!key || key->size() != 1) return false;
    const char k = (*key)[0];
    // While a typed track number is pending, entryTime is set and neither window opens.
    if (k == 'I' && !state.entryTime) {
        windowCommand(buttons, drive, disc, tracks, state, mouse, BtnInfo);
    } else if (k == 'B' && !state.entryTime && GETETATBOU(buttons, BtnMixer) != Greyed) {
        windowCommand(buttons, drive, disc, tracks, state, mouse, BtnMixer);
    } else if (k == 'X') {
        exitCommand(buttons, drive, disc, tracks, state, mouse);
        return true;
    } else if (drive.driveNumber == -1) {
        return false;
    } else if (k == 'T') {
        timeCommand(buttons, drive, disc, tracks, state, mouse);
    } else if (k == 'C') {
        trayCommand(buttons, drive, disc, tracks, state, mouse);
    } else if ((k == 'L' || k == 'U') && *key == GETHKBOUTO(buttons, BtnLock)) {
        lockCommand(buttons, drive, disc, tracks, state, mouse, k == 'U');
    } else if (k == 'M') {
        modeCommand(buttons, drive, disc, tracks, state, mouse);
    } else if (GETETATBOU(buttons, BtnRewind) == Up) {
        discCommand(buttons, drive, disc, tracks, state, mouse, k);
    }
    return false;
}

}  // namespace tondel
