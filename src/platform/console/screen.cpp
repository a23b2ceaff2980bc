// The text screen's cells.
#include "platform/console/screen.h"

#include <algorithm>

namespace tondel::platform {

// Keeps a grid whose size is fixed here: rows_ is clamped first and sizes cells_, so it must stay
// declared before it.
Screen::Screen(int rows)
    : rows_(std::clamp(rows, kMinRows, kMaxRows)),
      cells_(static_cast<std::size_t>(rows_) * kColumns) {}

void Screen::put(int row, int column, Cell cell) {
    // Without this check, column 80 of row 0 would overwrite the first cell of row 1.
    if (!contains(row, column)) return;
    Cell& held = cells_[index(row, column)];
    if (held == cell) return;
    held = cell;
    ++changes_;
}

}  // namespace tondel::platform
