// The frame the Info and mixer windows share: a titled box on rows 9 to 14 and a button
// bar on rows 15 to 17, over the main window's button area, with the help line of the
// window when there is no mouse; and putting all of it back when the window closes.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "buttons/buttons.h"

namespace tondel {

struct MouseState;
struct DriveState;
struct DiscInfo;
struct TrackTable;
struct PlayerState;

// The windows' rectangle: the main window's button area.
inline constexpr int kWindowTop = 9;
inline constexpr int kWindowLeft = 16;
inline constexpr int kWindowBottom = 17;
inline constexpr int kWindowRight = 61;
inline constexpr int kWindowBar = 15;

// Saves what the window covers and draws its frame; leaves the pointer hidden and the
// colour at "W/W". Help and title are source text (UTF-8).
void openFrame(std::string_view help, std::string_view title, int titleColumn,
               std::string& savedArea, std::string& savedHelp, std::string& savedColour,
               MouseState& mouse);
// What a window holds while it is open: its buttons, and what it covers, to put back.
struct OpenWindow {
    ButtonTable buttons;
    std::string savedArea;
    std::string savedHelp;
    std::string savedColour;
};

// Runs a drawn window until `command`, given each key, says the key closes it, then puts
// the screen back. A pass that reads no closing key polls the drive with the main panel's
// records and refreshes the display with the window's buttons, so the player goes on
// working under the window; the closing key's pass ends at once, without them.
void runWindow(OpenWindow& window, const std::function<bool(const std::string&)>& command,
               ButtonTable& buttons, DriveState& drive, DiscInfo& disc, TrackTable& tracks,
               PlayerState& state, MouseState& mouse);
// Puts back what openFrame saved and shows the pointer again; the clicks made while the
// window was open are used up, so none reaches the main panel.
void closeFrame(const std::string& savedArea, const std::string& savedHelp,
                const std::string& savedColour, MouseState& mouse);

}  // namespace tondel
