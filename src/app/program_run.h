// The program proper, run on the assembled machine until it ends: the one place outside the
// program that knows its entry point.
#pragma once

#include "platform/internal.h"

#include "platform/console/terminal/terminal_front_end.h"

namespace tondel::app {

inline constexpr int kInternalError = 1;

// Runs MAIN and gives the terminal back however it ends; an internal error is reported on
// the terminal given back, with the procedures it unwound through. Returns the exit status.
int runProgram(platform::TerminalFrontEnd& frontEnd);

}  // namespace tondel::app
