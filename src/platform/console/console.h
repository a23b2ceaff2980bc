// Text console services of the emulated machine: an 80-column colour text screen of cells
// (code page 437 character + attribute byte), the keyboard buffer, the day clock, the date,
// the environment, and the string and list services the program uses.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tondel {

// Screen size: the last row and column numbers.
int MAXROW();
int MAXCOL();

// Moves the output position; DEVOUT writes code page 437 text there in the standard colour.
// Writing the last cell of the last row does not scroll; text past column MAXCOL is dropped.
void OUTPOS(int row, int column);
void DEVOUT(std::string_view text);

// Returns the current colour setting; the second form also sets a new one. A returned
// string given back restores the same colours.
std::string SETCOLOR();
std::string SETCOLOR(std::string_view colours);

// Draws a frame of 8 characters (clockwise from the top-left corner) in the standard colour;
// a ninth character fills the inside. All bounds inclusive.
void BOX(int top, int left, int bottom, int right, std::string_view frame);

// Screen images: 2 bytes per cell, character then attribute, row by row.
std::string SAVESCREEN(int top, int left, int bottom, int right);
void RESTSCREEN(int top, int left, int bottom, int right, std::string_view image);

// Cursor shape (0 = hidden) and the cancel key (Ctrl-C); both return the previous setting.
int SETCURSOR(int shape);
bool SETCANCEL(bool enabled);

// The key codes of the arrow keys.
inline constexpr char kKeyUp = '\x05';
inline constexpr char kKeyDown = '\x18';
inline constexpr char kKeyLeft = '\x13';
inline constexpr char kKeyRight = '\x04';

// Next key code, 0 when none; a character key gives its code, an arrow key one of the codes
// above. When the buffer is empty the console lets the front end show the screen and wait
// for input until the next clock tick at which something the program reads can have
// changed.
int KEYCODE();
// Puts the characters of the text into the keyboard buffer, ahead of later keys.
void KEYBOARD(std::string_view text);
// Lets the front end show the screen, then waits until the next clock tick at which
// something the program reads can have changed; input that arrives meanwhile ends the
// wait early and goes into the keyboard buffer or to the mouse.
void waitForChange();

// Seconds since midnight, to the hundredth, advancing in clock ticks of about 55 ms.
double DAYSECONDS();
// "HH:MM:SS".
std::string DAYTIME();
// The program will compare the day clock against this DAYSECONDS value: the waits need not
// return before the clock shows it (they may sleep until then when nothing else is due).
void dayClockDue(double daySeconds);
// The time the display shows from the drive's play position moves on after this many
// frames of play: the waits need not return before then for it.
void playTimeDue(int frames);
// A position in a track at which the program's play modes act: `frames` after the track's
// start, or before its end. Told once; the waits need not return before a play reaches
// one of them for the modes' sake.
struct PlayMark {
    bool beforeEnd = false;
    int frames = 0;
};
void announcePlayMarks(std::span<const PlayMark> marks);

struct Date {
    int year = 1995;
    int month = 1;
    int day = 1;
};
Date TODAY();
// "MM/DD/YY".
std::string DTOC(const Date& date);

// The variable's value, "" when unset.
std::string GETENV(std::string_view name);

// Centred (floor((n - length) / 2) blanks on the left) or left-justified in n characters;
// a longer string keeps its first n characters.
std::string PADC(std::string_view text, int width);
std::string PADR(std::string_view text, int width);
std::string STRTRAN(std::string_view text, std::string_view search, std::string_view replacement);
// The number rounded to a whole number, right-aligned in width characters.
std::string STR(double number, int width);

// 1-based index of the first element passing the test, 0 if none.
template <typename List, typename Test>
int ASCAN(const List& list, Test test) {
    int index = 0;
    for (const auto& element : list) {
        ++index;
        if (test(element)) return index;
    }
    return 0;
}

}  // namespace tondel
