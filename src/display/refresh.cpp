// The display refresh that ends every pass: marked buttons, the three status rows, and with
// a disc loaded the play-mode step, the typed-number commit, and track and time in big digits.
#include <optional>
#include <string>

#include "display/refresh.h"

#include "display/digits.h"
#include "platform/console/console.h"
#include "platform/trace.h"
#include "player/player.h"

namespace tondel {
namespace {

constexpr int kStatusColumn = 51;
constexpr int kStatusWidth = 10;
// The big digits show two decimal places each.
constexpr int kMostShown = 99;
constexpr int kFramesASecond = 75;

void statusRow(int row, int labelRow) {
    const StatusLabel& label = StatusLabelTable().at(static_cast<std::size_t>(labelRow) - 1);
    SETCOLOR(label.colour);
    OUTPOS(row, kStatusColumn);
    DEVOUT(PADC(label.label, kStatusWidth));
}

void clockRow(int row, const std::string& text) {
    OUTPOS(row, kStatusColumn);
    DEVOUT(PADC(text, kStatusWidth));
}

RedBookAddress trackLength(const TrackTable& tracks, int track) {
    const TrackEntry* entry = trackAt(tracks, track);
    return entry != nullptr ? entry->length : 0;
}

// The time the digits show while the drive plays or is paused. False when the position
// could not be read: the digits then keep what they show.
bool playingTime(DriveState& drive, DiscInfo& disc, const TrackTable& tracks,
                 const PlayerState& state, std::optional<std::string_view>& sign) {
    const bool discMode = state.timeMode == TimeDisc || state.timeMode == TimeDiscLeft;
    if (!readPosition(drive, disc, tracks, discMode ? TimeDisc : TimeTrack)) return false;
    if (state.timeMode == TimeDiscLeft) {
        RBTISUBSTR(disc, disc.leadOut);
        sign = countdownSign();
    } else if (!discMode && disc.trackIndex == 0) {
        sign = countdownSign();  // the pause before the track counts down to its start
    } else if (state.timeMode == TimeTrackLeft) {
        RBTISUBSTR(disc, trackLength(tracks, disc.currentTrack));
        sign = countdownSign();
    }
    return true;
}

// Stopped: the disc's length and last track in Disc Time, else the current track's length.
int stoppedTime(DiscInfo& disc, const TrackTable& tracks, const PlayerState& state) {
    if (state.timeMode == TimeDisc) {
        RBTOTIME(disc, disc.leadOut);
        return disc.lastTrack;
    }
    RBTOTIME(disc, trackLength(tracks, disc.currentTrack));
    return disc.currentTrack;
}

// A time the digits cannot show is a time left that has run below zero: it shows 00:00.
void zeroUnshowable(DiscInfo& disc) {
    if (disc.minutes < 0 || disc.minutes > kMostShown || disc.seconds < 0 || disc.seconds > 59) {
        disc.minutes = 0;
        disc.seconds = 0;
        disc.frames = 0;
    }
}

void refreshDigits(DriveState& drive, DiscInfo& disc, TrackTable& tracks, PlayerState& state) {
    std::optional<std::string_view> sign;
    bool timeRead = true;
    int shown = 0;
    if (state.status == StPlaying || state.status == StPause) {
        if (state.playMode != ModeNormal) playStep(drive, disc, tracks, state);
        timeRead = playingTime(drive, disc, tracks, state, sign);
        shown = disc.currentTrack;
    } else {
        shown = stoppedTime(disc, tracks, state);
    }
    bool blink = false;
    if (state.entryTime) {
        commitTrack(drive, disc, tracks, state);
        blink = state.entryTime.has_value();
        shown = blink ? state.entryTrack : disc.currentTrack;
    }
    SHOWTRACK(shown, blink);
    if (!timeRead) return;
    zeroUnshowable(disc);
    SHOWTIME(disc, sign);
    // A time read from the play position moves on with the play: a time counted down
    // drops a second once its frames have run out, one counted up once they reach 75.
    if (state.status == StPlaying || state.status == StPause) {
        playTimeDue(sign ? disc.frames + 1 : kFramesASecond - disc.frames);
    }
}

}  // namespace

void DISPACTION(ButtonTable& buttons, DriveState& drive, DiscInfo& disc, TrackTable& tracks,
                PlayerState& state, MouseState& mouse, int discButtons) {
    PROC();
    if (DISPLAYBOU(buttons)) {
        MSHIDE(mouse);
        MSSHOW(mouse);
    }
    DISPLAYSTA(state);
    if (discButtons == Greyed) return;
    refreshDigits(drive, disc, tracks, state);
}

void DISPLAYSTA(const PlayerState& state) {
    PROC();
    const std::string colour = SETCOLOR();
    statusRow(5, state.status);
    if (state.status != StNoMscdex && state.status != StNoCdrom) {
        statusRow(6, state.playMode);
        statusRow(7, state.timeMode);
    } else {
        SETCOLOR("R/N");
        clockRow(6, DTOC(TODAY()));
        clockRow(7, DAYTIME());
    }
    SETCOLOR(colour);
}

}  // namespace tondel
