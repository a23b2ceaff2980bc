// The terminal's capabilities through libtinfo (setupterm, tigetstr, tigetnum), read once
// before the screen is taken. Only the few the screen needs are looked up; the rest of what
// it sends (cursor addressing, SGR colours) every terminal with an entry of colour has.
#include "platform/console/terminal/terminal_capabilities.h"

#include <string_view>

#ifdef TONDEL_HAVE_TINFO
#include <term.h>
// term.h defines macros named as the capabilities (lines, columns, ...): none is wanted.
#undef lines
#undef columns
#endif

namespace tondel::platform {

namespace {

// A capability as sent: terminfo's padding ("$<5>", a delay for slow terminals) left out.
std::string withoutPadding(const char* value) {
    std::string text(value);
    for (auto at = text.find("$<"); at != std::string::npos; at = text.find("$<", at)) {
        const auto end = text.find('>', at);
        if (end == std::string::npos) break;
        text.erase(at, end - at + 1);
    }
    return text;
}

}  // namespace

TerminalCapabilities capabilitiesOf(const TerminfoEntry& entry) {
    TerminalCapabilities capabilities;
    capabilities.known = true;
    // A terminal without an alternate screen is drawn on its own screen, and cleared at the
    // end as a program of its kind leaves it.
    const bool alternate = entry.smcup != nullptr && entry.rmcup != nullptr;
    capabilities.enterAlternate = alternate ? withoutPadding(entry.smcup) : "";
    capabilities.leaveAlternate = alternate ? withoutPadding(entry.rmcup) : "";
    const bool cursor = entry.civis != nullptr && entry.cnorm != nullptr;
    capabilities.hideCursor = cursor ? withoutPadding(entry.civis) : "";
    capabilities.showCursor = cursor ? withoutPadding(entry.cnorm) : "";
    if (entry.colors >= 0) capabilities.colours = entry.colors;
    capabilities.mouse = entry.kmous != nullptr;
    return capabilities;
}

#ifdef TONDEL_HAVE_TINFO
namespace {

// A string capability, null when the entry lacks it (tigetstr says -1 for a name that is
// no string capability, 0 for one the entry does not have).
const char* stringCapability(const char* name) {
    const char* value = ::tigetstr(const_cast<char*>(name));
    return value == reinterpret_cast<const char*>(-1) ? nullptr : value;
}

}  // namespace

TerminalCapabilities terminalCapabilities(const char* term) {
    if (term == nullptr || term[0] == '\0') return {};
    int error = 0;
    // Nothing is sent: the descriptor only lets terminfo ask the size, which is asked
    // elsewhere too.
    if (::setupterm(term, 1, &error) != 0 || error != 1) return {};
    TerminfoEntry entry;
    entry.smcup = stringCapability("smcup");
    entry.rmcup = stringCapability("rmcup");
    entry.civis = stringCapability("civis");
    entry.cnorm = stringCapability("cnorm");
    entry.kmous = stringCapability("kmous");
    entry.colors = ::tigetnum(const_cast<char*>("colors"));
    TerminalCapabilities capabilities = capabilitiesOf(entry);
    // The Linux console's entry names a mouse key for the gpm daemon's reports, which reach
    // a program through gpm's own library: the console itself sends no xterm mouse reports.
    const std::string_view name(term);
    if (name == "linux" || name.starts_with("linux-")) capabilities.mouse = false;
    ::del_curterm(cur_term);
    cur_term = nullptr;
    return capabilities;
}
#else
TerminalCapabilities terminalCapabilities(const char*) {
    return {};
}
#endif

}  // namespace tondel::platform
