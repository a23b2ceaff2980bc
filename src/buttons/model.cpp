// Button model of the toolkit module BOUTONS: buttons are appended to a panel's table,
// relabelled, set up, down or greyed, read back, and found under a screen cell.
#include <stdexcept>
#include <string>

#include "buttons/buttons.h"
#include "platform/console/console.h"
#include "platform/trace.h"

namespace tondel {
namespace {

constexpr int kButtonHeight = 3;
constexpr int kColourSlots = 7;

// Callers only address buttons they created; any other index is an internal error.
void checkIndex(const ButtonTable& table, int index, const char* operation) {
    if (index < 1 || static_cast<std::size_t>(index) > table.size()) {
        throw std::out_of_range(std::string(operation) + ": no button " + std::to_string(index) +
                                " in a panel of " + std::to_string(table.size()));
    }
}

bool onlyBlanks(std::string_view text) {
    return text.find_first_not_of(' ') == std::string_view::npos;
}

// Fills colour slots 1, 2, 3 ... from a comma-separated list; empty items keep the default.
void setColours(ButtonColours& colours, std::string_view list) {
    int slot = 0;
    std::size_t from = 0;
    while (slot < kColourSlots) {
        const std::size_t comma = list.find(',', from);
        const std::string_view item = list.substr(from, comma - from);
        if (!onlyBlanks(item)) colours[static_cast<std::size_t>(slot)] = std::string(item);
        if (comma == std::string_view::npos) break;
        from = comma + 1;
        ++slot;
    }
}

}  // namespace

// The module's entry procedure; it has nothing to do.
void BOUTONS() {
    PROC();
}

void ADDBOUTON(ButtonTable& table, int top, int left, int width, std::string_view hotKey,
               std::string_view label, std::optional<int> state, std::string_view colours) {
    PROC();
    table.emplace_back();
    const int index = static_cast<int>(table.size());
    ButtonRecord& button = table.back();
    button.geometry.top = top;
    button.geometry.left = left;
    button.geometry.innerWidth = width - 2;
    NEWTXTBOUT(table, index, hotKey, label);
    if (state) button.state = *state;
    if (!colours.empty()) setColours(button.colours, colours);
}

void NEWTXTBOUT(ButtonTable& table, int index, std::string_view hotKey, std::string_view label) {
    PROC();
    checkIndex(table, index, "NEWTXTBOUT");
    ButtonRecord& button = table[static_cast<std::size_t>(index - 1)];
    std::string centred = PADC(label, button.geometry.innerWidth);
    const std::size_t marker = centred.find('~');
    button.geometry.hotKeyPos = marker == std::string::npos ? 0 : static_cast<int>(marker) + 1;
    // The label keeps its width even for a hot-key given as an empty text.
    const char letter = hotKey.empty() ? ' ' : hotKey.front();
    for (char& cell : centred) {
        if (cell == '~') cell = letter;
    }
    button.label = std::move(centred);
    button.hotKey = std::string(hotKey);
    button.redraw = true;
}

void NEWETATBOU(ButtonTable& table, int index, int state) {
    PROC();
    checkIndex(table, index, "NEWETATBOU");
    ButtonRecord& button = table[static_cast<std::size_t>(index - 1)];
    button.state = state;
    button.redraw = true;
}

int GETETATBOU(const ButtonTable& table, int index) {
    PROC();
    checkIndex(table, index, "GETETATBOU");
    return table[static_cast<std::size_t>(index - 1)].state;
}

std::string GETHKBOUTO(const ButtonTable& table, int index) {
    PROC();
    checkIndex(table, index, "GETHKBOUTO");
    return table[static_cast<std::size_t>(index - 1)].hotKey;
}

std::optional<std::string> FINDLCBOUT(const ButtonTable& table, int row, int column) {
    PROC();
    const int found = ASCAN(table, [row, column](const ButtonRecord& button) {
        const ButtonGeometry& g = button.geometry;
        return g.top <= row && row < g.top + kButtonHeight && g.left <= column &&
               column < g.left + g.innerWidth + 2;
    });
    if (found == 0) return std::nullopt;
    std::string key = table[static_cast<std::size_t>(found - 1)].hotKey;
    for (char& character : key) character = upperKey(character);
    return key;
}

}  // namespace tondel
