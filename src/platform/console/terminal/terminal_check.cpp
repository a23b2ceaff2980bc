// The terminal refused by its TERM.
#include "platform/console/terminal/terminal_check.h"

#include <string_view>

namespace tondel::platform {

// Refuses an empty or null TERM and the exact name dumb; any other value, even dumb-color, yields
// nullopt.
std::optional<std::string> terminalRefusal(const char* term) {
    // Building a string_view from a null pointer is undefined, so null becomes an empty view.
    const std::string_view name = term == nullptr ? std::string_view() : std::string_view(term);
    if (name.empty()) {
        return "TERM is not set: the terminal's type is needed to show the player's screen";
    }
    if (name == "dumb") {
        return "the terminal is a dumb one (TERM=dumb): it cannot show the player's screen";
    }
    return std::nullopt;
}

}  // namespace tondel::platform
