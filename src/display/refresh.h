// The display refresh: marked buttons, the status area, and the track number and time.
#pragma once

#include "buttons/buttons.h"

namespace tondel {

struct DriveState;
struct DiscInfo;
struct TrackTable;
struct PlayerState;
struct MouseState;

// discButtons is the state of the buttons that need a loaded disc, as the main panel's
// Rewind button shows it: Greyed means no disc is loaded, and the digits are left alone.
void DISPACTION(ButtonTable& buttons, DriveState& drive, DiscInfo& disc, TrackTable& tracks,
                PlayerState& state, MouseState& mouse, int discButtons);
void DISPLAYSTA(const PlayerState& state);

}  // namespace tondel
