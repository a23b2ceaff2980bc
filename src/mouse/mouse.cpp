// The mouse through the mouse driver's interrupt 33h: function 0 (reset and status),
// 1 (show pointer), 2 (hide pointer) and 3 (position and buttons, 8 x 8 units per cell).
#include "mouse/mouse.h"

#include <cstdint>

#include "platform/machine/machine.h"
#include "platform/trace.h"

namespace tondel {
namespace {

constexpr int kMouseInterrupt = 0x33;
constexpr std::uint16_t kReset = 0x0000;
constexpr std::uint16_t kShow = 0x0001;
constexpr std::uint16_t kHide = 0x0002;
constexpr std::uint16_t kGetState = 0x0003;
constexpr std::uint16_t kLeftButton = 0x0001;
constexpr int kUnitShift = 3;  // 8 driver units per text cell

RegisterBlock callDriver(std::uint16_t function) {
    RegisterBlock registers;
    registers.ax = function;
    CallInterrupt(kMouseInterrupt, registers);
    return registers;
}

}  // namespace

bool MSTEST(MouseState& mouse) {
    PROC();
    mouse.present = callDriver(kReset).ax != 0;
    return mouse.present;
}

void MSSHOW(MouseState& mouse) {
    PROC();
    if (mouse.present) callDriver(kShow);
}

void MSHIDE(MouseState& mouse) {
    PROC();
    if (mouse.present) callDriver(kHide);
}

void MSGETSTATE(MouseState& mouse) {
    PROC();
    if (!mouse.present) return;
    const RegisterBlock reply = callDriver(kGetState);
    mouse.column = reply.cx >> kUnitShift;
    mouse.row = reply.dx >> kUnitShift;
    mouse.leftDown = (reply.bx & kLeftButton) != 0;
}

}  // namespace tondel
