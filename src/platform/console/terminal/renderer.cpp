// The renderer: compares the screen with the frame last sent and writes only the changed
// cells, moving the cursor the cheapest way (CUP, a step down or right, or rewriting a short
// gap) and sending SGR only for the parts of the attribute that change.
#include "platform/console/terminal/renderer.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace tondel::platform {
namespace {

constexpr std::string_view kCsi = "\x1b[";
constexpr std::string_view kResetAndClear = "\x1b[0m\x1b[2J";

int foreground(std::uint8_t attribute) {
    return attribute & 0x0F;
}
int background(std::uint8_t attribute) {
    return (attribute >> 4) & 0x07;
}
bool blinks(std::uint8_t attribute) {
    return (attribute & 0x80) != 0;
}

std::string cursorPosition(int row, int column) {
    if (row == 0 && column == 0) return "\x1b[H";
    std::string out(kCsi);
    out += std::to_string(row + 1);
    if (column > 0) out += ';' + std::to_string(column + 1);
    out += 'H';
    return out;
}

// CUD or CUF: `cells` steps down or right.
std::string cursorStep(int cells, char direction) {
    std::string out(kCsi);
    if (cells > 1) out += std::to_string(cells);
    out += direction;
    return out;
}

// Where a cell of the screen sits in the row-by-row copy of what was sent.
std::size_t cellIndex(int row, int column, int columns) {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) +
           static_cast<std::size_t>(column);
}

// The first `columns` characters of a UTF-8 text.
std::string firstCharacters(std::string_view text, int columns) {
    std::string out;
    int count = 0;
    for (char c : text) {
        const bool starts = (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        if (starts && count++ == columns) break;
        out.push_back(c);
    }
    return out;
}

}  // namespace

bool screenFits(TerminalSize terminal, int screenRows) {
    return terminal.columns >= Screen::kColumns &&
           terminal.rows >= std::min(screenRows, kWindowRows);
}

ScreenArea centredArea(TerminalSize terminal, int screenRows) {
    ScreenArea area;
    area.rows = std::min(screenRows, terminal.rows);
    area.columns = Screen::kColumns;
    if (screenFits(terminal, screenRows)) {
        area.top = (terminal.rows - area.rows) / 2;
        area.left = (terminal.columns - Screen::kColumns) / 2;
    }
    return area;
}

int shownRow(int row, int screenRows, int areaRows) {
    if (areaRows >= screenRows || row < areaRows - 1) return row;
    return row == screenRows - 1 ? areaRows - 1 : -1;
}

std::string smallTerminalNotice(int neededRows) {
    return "Tondel needs at least 80\u00d7" + std::to_string(neededRows);
}

std::string Renderer::render(const Screen& screen, TerminalSize terminal) {
    std::string out;
    if (terminal != size_) mode_ = Shown::Nothing;
    size_ = terminal;
    if (!screenFits(terminal, screen.rows())) {
        if (mode_ != Shown::Notice) {
            out += kResetAndClear;
            out += "\x1b[H";
            std::string notice = smallTerminalNotice();
            const std::string_view times = "\u00d7";
            if (const auto at = notice.find(times); !utf8_ && at != std::string::npos) {
                notice.replace(at, times.size(), "x");
            }
            out += firstCharacters(notice, terminal.columns);
            attribute_.reset();
            cursorRow_.reset();
            cursorColumn_.reset();
            mode_ = Shown::Notice;
        }
        return out;
    }
    const ScreenArea area = centredArea(terminal, screen.rows());
    if (mode_ != Shown::Screen || sent_.size() != screen.cells().size()) {
        redrawAll(screen, area, out);
    } else {
        sendChanges(screen, area, out);
    }
    sent_ = screen.cells();
    mode_ = Shown::Screen;
    return out;
}

void Renderer::redrawAll(const Screen& screen, ScreenArea area, std::string& out) {
    out += kResetAndClear;
    attribute_.reset();
    cursorRow_.reset();
    cursorColumn_.reset();
    for (int row = 0; row < screen.rows(); ++row) {
        if (shownRow(row, screen.rows(), area.rows) < 0) continue;
        moveTo(screen, area, row, 0, out);
        for (int column = 0; column < screen.columns(); ++column) {
            putCell(screen.at(row, column), area.left + column, out);
        }
    }
}

// A row as sent is passed over whole: a pass while playing changes a few cells of two or
// three rows, and comparing the rest cell by cell was most of the pass's own work.
bool Renderer::rowAsSent(const Screen& screen, int row) const {
    static_assert(std::has_unique_object_representations_v<Cell>);
    const std::size_t at = cellIndex(row, 0, screen.columns());
    return std::memcmp(&screen.cells()[at], &sent_[at], screen.columns() * sizeof(Cell)) == 0;
}

void Renderer::sendChanges(const Screen& screen, ScreenArea area, std::string& out) {
    const int columns = screen.columns();
    for (int row = 0; row < screen.rows(); ++row) {
        if (shownRow(row, screen.rows(), area.rows) < 0 || rowAsSent(screen, row)) continue;
        for (int column = 0; column < columns; ++column) {
            const Cell cell = screen.at(row, column);
            if (cell == sent_[cellIndex(row, column, columns)]) continue;
            moveTo(screen, area, row, column, out);
            putCell(cell, area.left + column, out);
        }
    }
}

void Renderer::moveTo(const Screen& screen, ScreenArea area, int row, int column,
                      std::string& out) {
    const int targetRow = area.top + shownRow(row, screen.rows(), area.rows);
    const int targetColumn = area.left + column;
    if (cursorRow_ == targetRow && cursorColumn_ == targetColumn) return;
    std::string best = cursorPosition(targetRow, targetColumn);
    // Changes are sent top to bottom and left to right, so steps go down or right only.
    if (cursorRow_ && *cursorRow_ < targetRow && cursorColumn_ == targetColumn) {
        std::string down = cursorStep(targetRow - *cursorRow_, 'B');
        if (down.size() < best.size()) best = std::move(down);
    }
    if (cursorRow_ == targetRow && cursorColumn_ && *cursorColumn_ < targetColumn) {
        const int gap = targetColumn - *cursorColumn_;
        std::string forward = cursorStep(gap, 'C');
        if (forward.size() < best.size()) best = std::move(forward);
        // The cells in between are unchanged: writing them again may be shorter still.
        std::string rewrite;
        bool sameAttribute = attribute_.has_value();
        for (int c = column - gap; c < column && sameAttribute; ++c) {
            const Cell between = screen.at(row, c);
            sameAttribute = between.attribute == *attribute_;
            rewrite += glyphs_[between.character];
        }
        if (sameAttribute && rewrite.size() < best.size()) best = std::move(rewrite);
    }
    out += best;
    cursorRow_ = targetRow;
    cursorColumn_ = targetColumn;
}

void Renderer::setAttribute(std::uint8_t attribute, std::string& out) {
    if (attribute_ == attribute) return;
    std::string parameters;
    const auto add = [&parameters](const std::string& part) {
        if (!parameters.empty()) parameters += ';';
        parameters += part;
    };
    const bool known = attribute_.has_value();
    if (!known || foreground(*attribute_) != foreground(attribute)) {
        add(foregroundParameters(depth_, foreground(attribute)));
    }
    if (!known || background(*attribute_) != background(attribute)) {
        add(backgroundParameters(depth_, background(attribute)));
    }
    if (known ? blinks(*attribute_) != blinks(attribute) : blinks(attribute)) {
        add(blinks(attribute) ? "5" : "25");
    }
    out += kCsi;
    out += parameters;
    out += 'm';
    attribute_ = attribute;
}

void Renderer::putCell(Cell cell, int terminalColumn, std::string& out) {
    setAttribute(cell.attribute, out);
    out += glyphs_[cell.character];
    // At the terminal's last column the cursor stays put or waits to wrap; either way it is
    // safer to place it afresh.
    if (terminalColumn + 1 < size_.columns) {
        cursorColumn_ = terminalColumn + 1;
    } else {
        cursorColumn_.reset();
    }
}

}  // namespace tondel::platform
