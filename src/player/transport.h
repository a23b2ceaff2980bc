// The transport commands of the main panel (seek, track step, pause, play, stop, typed
// digits), called by the command dispatch once a disc is loaded.
#pragma once

#include "player/player.h"

namespace tondel {

// How long a button shows pressed around its command.
inline constexpr long kPressMs = 200;

// The refresh as the main loop runs it, with the main panel's records.
void refresh(ButtonTable& buttons, DriveState& drive, DiscInfo& disc, TrackTable& tracks,
             PlayerState& state, MouseState& mouse);

void seekCommand(ButtonTable& buttons, DriveState& drive, DiscInfo& disc, TrackTable& tracks,
                 PlayerState& state, MouseState& mouse, bool forward);
void trackCommand(ButtonTable& buttons, DriveState& drive, DiscInfo& disc, TrackTable& tracks,
                  PlayerState& state, MouseState& mouse, bool next);
void pauseCommand(ButtonTable& buttons, DriveState& drive, PlayerState& state);
void playCommand(ButtonTable& buttons, DriveState& drive, DiscInfo& disc, TrackTable& tracks,
                 PlayerState& state, MouseState& mouse);
void stopCommand(ButtonTable& buttons, DriveState& drive, DiscInfo& disc, PlayerState& state);
void digitCommand(const DiscInfo& disc, PlayerState& state, int digit);

}  // namespace tondel
