// The display refresh: marked buttons, the status area, and the track number and time.
#pragma once

#include "buttons/buttons.h"

namespace tondel {

struct DriveState;
struct DiscInfo;
struct TrackTable;
struct PlayerState;
struct MouseState;

void DISPACTION(ButtonTable& buttons, DriveState& drive, DiscInfo& disc, TrackTable& tracks,
                PlayerState& state, MouseState& mouse, int b6);
void DISPLAYSTA(const PlayerState& state);

}  // namespace tondel
