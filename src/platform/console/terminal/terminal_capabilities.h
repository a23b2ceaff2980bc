// What the terminal can do, read from its terminfo entry (terminfo(5)): the alternate
// screen, cursor visibility, the number of colours and a mouse. A terminal terminfo does
// not know, or a build without terminfo, is taken for an xterm, as before terminfo was read.
#pragma once

#include "platform/internal.h"

#include <optional>
#include <string>

namespace tondel::platform {

struct TerminalCapabilities {
    bool known = false;                          // the entry was found; otherwise these are xterm's
    std::string enterAlternate = "\x1b[?1049h";  // smcup; empty: the terminal has none
    std::string leaveAlternate = "\x1b[?1049l";  // rmcup
    std::string hideCursor = "\x1b[?25l";        // civis
    std::string showCursor = "\x1b[?25h";        // cnorm
    std::optional<int> colours;                  // colors; unset: not said
    // kmous: the terminal sends mouse reports (xterm's protocol); not the Linux console.
    bool mouse = true;
};

// The capabilities of the terminal named `term` (TERM's value; null when unset).
TerminalCapabilities terminalCapabilities(const char* term);

// The capabilities as found in an entry: a string capability is null when absent, a number
// below 0 when absent. Kept apart from terminfo itself so that the choice can be tested.
struct TerminfoEntry {
    const char* smcup = nullptr;
    const char* rmcup = nullptr;
    const char* civis = nullptr;
    const char* cnorm = nullptr;
    const char* kmous = nullptr;
    int colors = -1;
};
TerminalCapabilities capabilitiesOf(const TerminfoEntry& entry);

}  // namespace tondel::platform
