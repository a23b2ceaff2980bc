// The drive's transport buttons: play, pause, stop, next, previous and seek, pressed on its
// front panel or through the session bus. With a player attached, a button is that
// player's own key, so that its screen, buttons and play mode stay its own; with none, the
// drive acts alone over the disc's tracks.
#pragma once

#include "platform/internal.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/cdrom/front_panel.h"
#include "platform/drive/drive_requests.h"

namespace tondel::platform {

enum class TransportAction : std::int64_t {
    Play = 1,  // argument: a track to play, or 0 for the current one (or to resume)
    Pause,
    Stop,
    Next,
    Previous,
    SeekBy,     // argument: milliseconds on (negative: back) within the track
    SeekTo,     // argument: milliseconds from the track's start
    PlayPause,  // pauses a play, else plays
};

// A key the player has no use for, pressed to have an open window drawn afresh (the
// mixer's gauges after the master level was set from outside).
inline constexpr char kWindowRedrawKey = '~';

// The action a panel command names ("play", "seek", ...); nullopt for none.
std::optional<TransportAction> transportAction(std::string_view name);

enum class TransportStatus { Stopped, Playing, Paused };

// What the transport shows: the track it is at, where in it, and what can be done.
struct TransportView {
    bool playable = false;  // a readable disc with an audio track, the tray closed
    TransportStatus status = TransportStatus::Stopped;
    int track = 0;                    // under the pickup, or the one a play would start
    std::int64_t trackStart = 0;      // its first frame (absolute)
    std::int64_t trackFrames = 0;     // its length, to the next track or the lead-out
    std::int64_t positionFrames = 0;  // from its start; 0 in its pregap
    std::int64_t playEnd = 0;         // the running play's end frame (absolute)
    bool canNext = false;
    bool canPrevious = false;
};

TransportView transportView(DriveHolding& holding);

struct TransportOutcome {
    PanelResult result;
    // Keys for the attached players to take as their own; empty when the drive acted.
    std::string presses;
    bool acted = false;  // the drive itself changed: other clients are told
};

// Presses the button. `playerAttached`: the keys go to the player rather than the drive.
TransportOutcome pressTransport(DriveHolding& holding, TransportAction action,
                                std::int64_t argument, bool playerAttached);

}  // namespace tondel::platform
