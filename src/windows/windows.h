// The secondary windows: the Info window, the mixer window, and the Sound Blaster mixer
// access (module SNDBLAST).
#pragma once

#include <string>
#include <vector>

#include "buttons/buttons.h"

namespace tondel {

// Both windows take the player's records by reference and run their own key loop until closed, so
// this header needs no more than the names of those types.
struct DriveState;
struct DiscInfo;
struct TrackTable;
struct PlayerState;
struct MouseState;

// Each level runs from 0 to 15, since a left and right pair shares one register byte: 12 and 10
// are written as 12 * 16 + 10 = 202.
struct MixerLevels {
    int masterLeft = 0;
    int masterRight = 0;
    int cdLeft = 0;
    int cdRight = 0;
};

// The module's entry procedure; does nothing.
void SNDBLAST();
// On false, basePort is set to 0.
bool ISSBINST(int& basePort);
MixerLevels GETSBVOL(int basePort);
void SETSBVOL(int basePort, const MixerLevels& levels);

void MYINFO(ButtonTable& buttons, DriveState& drive, DiscInfo& disc, TrackTable& tracks,
            PlayerState& state, MouseState& mouse);
void MAKEMYINFO(ButtonTable& windowButtons, std::string& savedArea, std::string& savedHelp,
                std::string& savedColour, MouseState& mouse);
int MAKETXT(int width, std::vector<std::string>& lines);
// The first line is number 1; drawing stops at total, leaving any remaining rows untouched.
void DISPLAYTEX(const std::vector<std::string>& lines, int row, int column, int count, int first,
                int total);

void MYMIXER(ButtonTable& buttons, DriveState& drive, DiscInfo& disc, TrackTable& tracks,
             PlayerState& state, MouseState& mouse);
void MAKEMYMIXE(ButtonTable& windowButtons, std::string& savedArea, std::string& savedHelp,
                std::string& savedColour, MouseState& mouse);
// Level 12 lights twelve green cells and reads 80%.
void MAKEJAUGES(const MixerLevels& levels);

}  // namespace tondel
