// Whether the terminal can show the screen, judged from TERM before anything is sent to it:
// the screen needs cursor addressing, colour and the alternate screen, which a terminal
// named "dumb", or none named at all, does not promise.
#pragma once

#include "platform/internal.h"

#include <optional>
#include <string>

namespace tondel::platform {

// The one-line reason the terminal is refused; none when it is taken. term is TERM's value,
// null when unset.
std::optional<std::string> terminalRefusal(const char* term);

}  // namespace tondel::platform
