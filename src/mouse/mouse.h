// The mouse through the mouse driver's interrupt 33h: presence test, pointer visibility,
// pointer cell and left button.
#pragma once

#include <optional>

namespace tondel {

struct MouseState {
    bool present = false;
    bool previousDown = false;
    std::optional<int> column;
    std::optional<int> row;
    std::optional<bool> leftDown;
};

bool MSTEST(MouseState& mouse);
void MSSHOW(MouseState& mouse);
void MSHIDE(MouseState& mouse);
void MSGETSTATE(MouseState& mouse);
// Drops the presses and releases the driver holds from before this call, so that a loop
// starting now sees only the clicks made from now on.
void flushMouse(MouseState& mouse);

}  // namespace tondel
