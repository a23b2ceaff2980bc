// Screen pictures for golden tests: the colours of a stretch of cells as one letter each,
// after a legend that names the colours a test expects; and a painted background that
// shows which cells a drawing left alone.
#pragma once

#include <map>
#include <string>

#include "platform/console/colour.h"
#include "platform/console/console.h"
#include "platform/console/headless.h"

namespace tondel::testing {

using ColourLegend = std::map<char, std::string>;

// One letter per cell: the legend's letter for the cell's colour, '?' for any other colour.
inline std::string colourLetters(int row, int column, int length, const ColourLegend& legend) {
    std::string letters;
    for (int c = column; c < column + length; ++c) {
        const std::uint8_t attribute = platform::colourAttribute(platform::cellColour(row, c));
        char letter = '?';
        for (const auto& [key, colour] : legend) {
            if (platform::colourAttribute(colour) == attribute) letter = key;
        }
        letters += letter;
    }
    return letters;
}

// Fills the whole screen with one character in one colour; the console colour is kept.
inline void paintScreen(char character, const std::string& colour) {
    const std::string previous = SETCOLOR(colour);
    for (int row = 0; row <= MAXROW(); ++row) {
        OUTPOS(row, 0);
        DEVOUT(std::string(static_cast<std::size_t>(MAXCOL() + 1), character));
    }
    SETCOLOR(previous);
}

}  // namespace tondel::testing
