// The mouse driver's functions 0-3 on interrupt 33h.
#include "platform/mouse/mouse_driver.h"

namespace tondel::platform {
namespace {
constexpr std::size_t kMaxPending = 64;
constexpr int kUnitsPerCell = 8;
}  // namespace

void MouseDriver::interrupt(RegisterBlock& r, Machine&) {
    switch (r.ax) {
        case 0x0000:  // reset: installed, three buttons, pointer hidden
            r.ax = 0xFFFF;
            r.bx = 3;
            hideCount_ = 1;
            break;
        case 0x0001:
            if (hideCount_ > 0) --hideCount_;
            break;
        case 0x0002: ++hideCount_; break;
        case 0x0003:
            if (!pending_.empty()) {
                const State next = pending_.front();
                pending_.pop_front();
                column_ = next.column;
                row_ = next.row;
                buttons_ = next.buttons;
            }
            r.bx = static_cast<std::uint16_t>(buttons_);
            r.cx = static_cast<std::uint16_t>(column_ * kUnitsPerCell);
            r.dx = static_cast<std::uint16_t>(row_ * kUnitsPerCell);
            break;
        default: break;
    }
}

void MouseDriver::report(const InputEvent& event) {
    const State state{event.column < 0 ? 0 : event.column, event.row < 0 ? 0 : event.row,
                      event.buttons & 7};
    // A report that only moves the pointer replaces a pending one with the same buttons.
    if (!pending_.empty() && pending_.back().buttons == state.buttons) {
        pending_.back() = state;
        return;
    }
    if (pending_.size() >= kMaxPending) pending_.pop_front();
    pending_.push_back(state);
}

}  // namespace tondel::platform
