// Button drawing of the toolkit: the up, down and greyed looks from a frame of box-drawing
// characters, an edge shade in a second colour, the label and the marked hot-key letter.
#include <algorithm>
#include <string>

#include "buttons/buttons.h"
#include "platform/console/console.h"
#include "platform/console/cp437.h"
#include "platform/trace.h"

namespace tondel {
namespace {

// Colour slots, 1-based as the colour list fills them.
enum Slot { Text = 1, HotKeyText, DownText, GreyText, LightEdge, DarkEdge, GreyFrame };

// The index is 1-based and not checked here: DISPLAYBOU passes only 1 to the table's size, and a
// new caller must keep to that range.
const ButtonRecord& buttonAt(const ButtonTable& table, int index) {
    return table[static_cast<std::size_t>(index - 1)];
}

void useSlot(const ButtonRecord& button, Slot slot) {
    SETCOLOR(button.colours[static_cast<std::size_t>(slot - 1)]);
}

// The frame covers the same cells that FINDLCBOUT tests for a click: with left 5 and innerWidth
// 10, columns 5 to 16 on three rows.
void B_CADRE(const ButtonTable& table, int index) {
    PROC();
    static const std::string frame = cp437("┌─┐│┘─└│");
    const ButtonGeometry& g = buttonAt(table, index).geometry;
    BOX(g.top, g.left, g.top + 2, g.left + g.innerWidth + 1, frame);
}

// Redraws the right and bottom edges (all but the bottom-left corner) in the current colour.
void B_OMBRECAD(const ButtonTable& table, int index) {
    PROC();
    static const std::string topRight = cp437("┐");
    static const std::string side = cp437("│");
    static const std::string bottomRight = cp437("┘");
    static const char horizontal = cp437("─").front();
    const ButtonGeometry& g = buttonAt(table, index).geometry;
    const int right = g.left + g.innerWidth + 1;
    OUTPOS(g.top, right);
    DEVOUT(topRight);
    OUTPOS(g.top + 1, right);
    DEVOUT(side);
    OUTPOS(g.top + 2, right);
    DEVOUT(bottomRight);
    OUTPOS(g.top + 2, g.left + 1);
    // A button created with a width below 2 has a negative innerWidth; unclamped, the cast would
    // make it a huge length and the string constructor would throw.
    DEVOUT(std::string(static_cast<std::size_t>(std::max(g.innerWidth, 0)), horizontal));
}

void B_TEXT(const ButtonTable& table, int index) {
    PROC();
    const ButtonRecord& button = buttonAt(table, index);
    OUTPOS(button.geometry.top + 1, button.geometry.left + 1);
    DEVOUT(button.label);
}

// Overprints the letter B_TEXT has already drawn, so it must run after it. The label starts at
// left + 1 and hotKeyPos counts from 1: left 5 and position 3 give column 8.
void B_LETTRE(const ButtonTable& table, int index) {
    PROC();
    const ButtonRecord& button = buttonAt(table, index);
    useSlot(button, HotKeyText);
    OUTPOS(button.geometry.top + 1, button.geometry.left + button.geometry.hotKeyPos);
    DEVOUT(button.hotKey);
}

// The order matters: B_CADRE draws all four edges in the light colour, then B_OMBRECAD overdraws
// two of them in the dark one.
void BUTTON_UP(const ButtonTable& table, int index) {
    PROC();
    const ButtonRecord& button = buttonAt(table, index);
    useSlot(button, LightEdge);
    B_CADRE(table, index);
    useSlot(button, DarkEdge);
    B_OMBRECAD(table, index);
    useSlot(button, Text);
    B_TEXT(table, index);
    // Position 0 means no marked letter; drawing it would overwrite the left edge.
    if (button.geometry.hotKeyPos != 0) B_LETTRE(table, index);
}

// Swaps the two edge colours of BUTTON_UP. The hot-key letter gets no colour of its own and shows
// in DownText with the rest of the label.
void BUTTON_DOW(const ButtonTable& table, int index) {
    PROC();
    const ButtonRecord& button = buttonAt(table, index);
    useSlot(button, DarkEdge);
    B_CADRE(table, index);
    useSlot(button, LightEdge);
    B_OMBRECAD(table, index);
    useSlot(button, DownText);
    B_TEXT(table, index);
}

void BUTTON_GRA(const ButtonTable& table, int index) {
    PROC();
    const ButtonRecord& button = buttonAt(table, index);
    useSlot(button, GreyFrame);
    B_CADRE(table, index);
    useSlot(button, GreyText);
    B_TEXT(table, index);
}

}  // namespace

bool DISPLAYBOU(ButtonTable& table) {
    PROC();
    const std::string colour = SETCOLOR();
    bool drew = false;
    for (int index = 1; index <= static_cast<int>(table.size()); ++index) {
        ButtonRecord& button = table[static_cast<std::size_t>(index - 1)];
        if (!button.redraw) continue;
        if (button.state == Down) {
            BUTTON_DOW(table, index);
        } else if (button.state == Up) {
            BUTTON_UP(table, index);
        } else {
            // NEWETATBOU stores any number unchecked, so every state other than Up and Down is
            // drawn grey.
            BUTTON_GRA(table, index);
        }
        // The button is now skipped until NEWTXTBOUT or NEWETATBOU marks it again.
        button.redraw = false;
        drew = true;
    }
    SETCOLOR(colour);
    return drew;
}

}  // namespace tondel
