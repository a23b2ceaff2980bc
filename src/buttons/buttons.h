// The button toolkit (module BOUTONS): push buttons with labels, hot-keys, three states and
// seven colours; their drawing; the key-and-click input poll; the interval timers.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tondel {

struct MouseState;

struct ButtonGeometry {
    int top = 0;
    int left = 0;
    int innerWidth = 0;
    int hotKeyPos = 0;  // 1-based position of the marked letter in the label, 0 = none
};

// Slots: 1 text, 2 hotKeyText, 3 downText, 4 greyText, 5 lightEdge, 6 darkEdge, 7 greyFrame.
using ButtonColours = std::array<std::string, 7>;

enum ButtonState { Up = 1, Down = 2, Greyed = 3 };

struct ButtonRecord {
    std::string label;   // code page 437, exactly innerWidth characters
    std::string hotKey;  // one character, as given
    ButtonGeometry geometry;
    ButtonColours colours{"N/W", "R+/W", "G+/W", "N+/W", "W+/W", "N/W", "N+/W"};
    int state = Up;
    bool redraw = false;
};

using ButtonTable = std::vector<ButtonRecord>;

// The module's entry procedure; does nothing.
void BOUTONS();

// Labels and hot-keys are code page 437 text. Indexes are 1-based.
void ADDBOUTON(ButtonTable& table, int top, int left, int width, std::string_view hotKey,
               std::string_view label, std::optional<int> state = std::nullopt,
               std::string_view colours = "");
void NEWTXTBOUT(ButtonTable& table, int index, std::string_view hotKey, std::string_view label);
void NEWETATBOU(ButtonTable& table, int index, int state);
int GETETATBOU(const ButtonTable& table, int index);
std::string GETHKBOUTO(const ButtonTable& table, int index);
std::optional<std::string> FINDLCBOUT(const ButtonTable& table, int row, int column);

// Draws the marked buttons; true when it drew at least one.
bool DISPLAYBOU(ButtonTable& table);

// Upper-casing of hot-keys and keys: a-z and the accented small vowels of code page 437.
char upperKey(char character);

// One upper-case character from a click on a button or a key, or nothing.
std::optional<std::string> GETKEY(const ButtonTable& table, MouseState& mouse);

// Interval timers on the one mark TimerStart; intervals in milliseconds.
void TIC();
bool TOC(long interval, std::optional<double> start = std::nullopt);
void TAC(long interval);
void TICTAC(long interval);
// The mark, 0 at start (a DAYSECONDS value).
double& TimerStart();

}  // namespace tondel
