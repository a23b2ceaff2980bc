// The screen frame: the player window with its display boxes and shadow, the main panel's
// fourteen buttons, and the hot-key help line (module LINEAIDE).
#pragma once

#include <optional>
#include <string_view>

#include "buttons/buttons.h"

namespace tondel {

struct DriveState;

void DISPWINDOW();
void SHADOW(int top, int left, int bottom, int right, int attribute = 8);
void INITBOUTON(ButtonTable& buttons, DriveState& drive);

// The help line module's entry procedure; does nothing.
void LINEAIDE();
// Text and colours are UTF-8 source text; colours absent gives "W+/BG, GR+/BG".
void LAIDE(std::string_view text, std::optional<std::string_view> colours = std::nullopt);

// Main panel button numbers.
// clang-format off
enum MainButton {
    BtnEject = 1, BtnPlay, BtnPause, BtnStop, BtnPrevious, BtnRewind, BtnForward, BtnNext,
    BtnTime, BtnMode, BtnLock, BtnExit, BtnInfo, BtnMixer
};
// clang-format on

}  // namespace tondel
