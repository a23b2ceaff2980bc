// The signals a terminal program must answer (POSIX): termination and crash signals give
// the terminal back from inside the handler with async-signal-safe calls only, then end
// the process by the same signal; window changes, stop and continue only wake the main
// loop through a self-pipe, which does the work.
#pragma once

#include "platform/internal.h"

#include <string_view>

#include <termios.h>

namespace tondel::platform {

enum PendingSignal {
    kResized = 1,    // SIGWINCH
    kSuspend = 2,    // SIGTSTP
    kContinued = 4,  // SIGCONT
};

// Installs the handlers. While the terminal is marked taken, a fatal signal writes
// `restore` to fd and puts back `saved` before the process ends.
void installTerminalSignals(int fd, const termios& saved, std::string_view restore);
// Puts back the default handlers.
void uninstallTerminalSignals();
void markTerminalTaken(bool taken);

// The self-pipe's read end, readable while a signal waits for the main loop.
int signalWakeFd();
// The PendingSignal bits that arrived since the last call; empties the pipe.
int takePendingSignals();

// Stops the process the way SIGTSTP's default action does; returns once continued.
void suspendProcess();

}  // namespace tondel::platform
