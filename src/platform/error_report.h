// The report of an unexpected internal error: the failing operation's description and the
// procedures that were active, innermost first.
#pragma once

#include "platform/internal.h"

#include <string>
#include <string_view>
#include <vector>

namespace tondel::platform {

// "Error: WHAT" and one "Called from NAME" line per procedure, each ending in a newline.
std::string internalErrorReport(std::string_view what, const std::vector<std::string>& procedures);

}  // namespace tondel::platform
