// The text screen: rows of 80 cells, each a code page 437 character and an attribute byte.
#pragma once

#include "platform/internal.h"

#include <cstdint>
#include <vector>

namespace tondel::platform {

struct Cell {
    std::uint8_t character = ' ';
    std::uint8_t attribute = 0x07;
    bool operator==(const Cell&) const = default;
};

class Screen {
  public:
    static constexpr int kColumns = 80;
    static constexpr int kMinRows = 20;
    static constexpr int kMaxRows = 50;

    explicit Screen(int rows = 25);

    int rows() const { return rows_; }
    int columns() const { return kColumns; }
    bool contains(int row, int column) const {
        return row >= 0 && row < rows_ && column >= 0 && column < kColumns;
    }
    const Cell& at(int row, int column) const { return cells_[index(row, column)]; }
    // Writes a cell; cells outside the screen are ignored.
    void put(int row, int column, Cell cell);
    const std::vector<Cell>& cells() const { return cells_; }
    // How many times a cell has changed: a cell written with what it holds does not count.
    std::uint64_t changes() const { return changes_; }

  private:
    std::size_t index(int row, int column) const {
        return static_cast<std::size_t>(row) * kColumns + static_cast<std::size_t>(column);
    }
    int rows_;
    std::vector<Cell> cells_;
    std::uint64_t changes_ = 0;
};

}  // namespace tondel::platform
