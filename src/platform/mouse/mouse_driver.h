// The mouse driver on interrupt 33h, fed by the front end's mouse reports.
// Functions 0 (reset and status), 1 (show pointer), 2 (hide pointer), 3 (position and
// buttons); positions in a virtual grid of 8 x 8 units per text cell.
#pragma once

#include "platform/internal.h"

#include <deque>

#include "platform/console/front_end.h"
#include "platform/machine/machine_state.h"

namespace tondel::platform {

class MouseDriver : public InterruptHandler, public MouseReports {
  public:
    void interrupt(RegisterBlock& registers, Machine& machine) override;

    // A report from the front end: the pointer's cell and the buttons held. Reports are
    // queued, so a press and its release arriving together are both seen by function 3.
    void report(const InputEvent& event) override;

    // The hide counter: 0 means visible; a reset leaves the pointer hidden (counter 1).
    int hideCount() const { return hideCount_; }
    bool visible() const { return hideCount_ == 0; }
    int column() const { return column_; }
    int row() const { return row_; }

  private:
    struct State {
        int column = 0;
        int row = 0;
        int buttons = 0;
    };
    std::deque<State> pending_;
    int column_ = 0;
    int row_ = 0;
    int buttons_ = 0;
    int hideCount_ = 1;
};

}  // namespace tondel::platform
