// Reading the player's display back off the headless screen: the big digits decoded from
// their block glyphs, the sign cell and the three status rows; and small steps for
// scenario tests on the Rig (a key, a click on a main panel button, waiting for a status).
#pragma once

#include <string>

#include "buttons/buttons.h"
#include "frame/frame.h"
#include "platform/console/headless.h"
#include "support/rig.h"

namespace tondel::testing {

// The glyph rows as the screen shows them (UTF-8), digits 0 to 9 then the dash.
inline const char* const kGlyphRows[11][3] = {
    {"▄▄▄", "█ █", "█▄█"}, {"  ▄", "  █", "  █"}, {"▄▄▄", "▄▄█", "█▄▄"}, {"▄▄▄", "▄▄█", "▄▄█"},
    {"▄ ▄", "█▄█", "  █"}, {"▄▄▄", "█▄▄", "▄▄█"}, {"▄▄▄", "█▄▄", "█▄█"}, {"▄▄▄", "  █", "  █"},
    {"▄▄▄", "█▄█", "█▄█"}, {"▄▄▄", "█▄█", "▄▄█"}, {"   ", "▄▄▄", "   "},
};

// The glyph whose top-left cell is at row 5 and the column: '0'-'9', '-' or '?'.
inline char glyphAt(int column) {
    for (int g = 0; g < 11; ++g) {
        bool match = true;
        for (int r = 0; r < 3 && match; ++r) {
            match = platform::screenText(5 + r, column, 3) == kGlyphRows[g][r];
        }
        if (match) return g < 10 ? static_cast<char>('0' + g) : '-';
    }
    return '?';
}

// "12": the two track digits.
inline std::string trackShown() {
    return {glyphAt(18), glyphAt(22)};
}
// "45:12": the four time digits around the colon.
inline std::string timeShown() {
    return {glyphAt(30), glyphAt(34), ':', glyphAt(40), glyphAt(44)};
}
inline bool signShown() {
    return platform::screenText(6, 28, 1) == "▬";
}
// The colour of a track digit and of a time digit (a cell of their middle row).
inline std::string trackColour() {
    return platform::cellColour(7, 20);
}
inline std::string timeColour() {
    return platform::cellColour(7, 32);
}

// A status row (5 status, 6 play mode, 7 time mode) without its centring blanks.
inline std::string statusRow(int row) {
    std::string text = platform::screenText(row, 51, 10);
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}
inline std::string statusText() {
    return statusRow(5);
}
inline std::string modeText() {
    return statusRow(6);
}
inline std::string timeModeText() {
    return statusRow(7);
}

inline RigOptions withDisc(const std::string& disc) {
    RigOptions options;
    options.disc = disc;
    return options;
}
inline RigOptions withCdrom(const std::string& source) {
    RigOptions options;
    options.cdrom = source;
    return options;
}

inline int buttonState(Rig& rig, int button) {
    return GETETATBOU(rig.records.buttons, button);
}

// Types the keys now and runs one pass, which reads the first of them.
inline void press(Rig& rig, const std::string& keys) {
    rig.frontEnd.keys(keys);
    rig.pass();
}

// Clicks the middle of a main panel button and runs passes until the click is read.
inline void clickButton(Rig& rig, int button) {
    const ButtonRecord& record = rig.records.buttons.at(static_cast<std::size_t>(button) - 1);
    rig.frontEnd.click(record.geometry.top + 1,
                       record.geometry.left + 1 + record.geometry.innerWidth / 2);
    rig.runUntil([&] { return !rig.frontEnd.inputPending(); }, 1000);
    rig.pass();
}

inline bool waitForStatus(Rig& rig, const std::string& status, std::int64_t maxMs = 30'000) {
    return rig.runUntil([&] { return statusText() == status; }, maxMs);
}

// A started rig whose disc has loaded and stopped.
inline void startStopped(Rig& rig) {
    rig.start();
    waitForStatus(rig, "Stop", 5000);
}

}  // namespace tondel::testing
