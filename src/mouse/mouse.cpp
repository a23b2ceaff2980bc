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
constexpr int kUnitShift = 3;         // 8 driver units per text cell
constexpr int kMostFlushReads = 100;  // more than the driver ever keeps waiting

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

// Reads the driver's state until two reads in a row agree. The driver keeps only reports
// that change the buttons, so two equal reads mean that nothing more is waiting: presses
// and releases made before now are used up, and a button still held is no fresh press.
void flushMouse(MouseState& mouse) {
    if (!mouse.present) return;
    RegisterBlock last = callDriver(kGetState);
    for (int read = 0; read < kMostFlushReads; ++read) {
        const RegisterBlock next = callDriver(kGetState);
        if (next.bx == last.bx && next.cx == last.cx && next.dx == last.dx) break;
        last = next;
    }
    mouse.column = last.cx >> kUnitShift;
    mouse.row = last.dx >> kUnitShift;
    mouse.leftDown = (last.bx & kLeftButton) != 0;
    mouse.previousDown = *mouse.leftDown;
}

}  // namespace tondel
