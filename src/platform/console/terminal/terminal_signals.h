// The signals a terminal program must answer (POSIX): every signal whose default action ends
// the process gives the terminal back from inside the handler with async-signal-safe calls
// only, then ends the process by the same signal; window changes, the stop signals and
// continue only wake the main loop through a self-pipe, which does the work.
#pragma once

#include "platform/internal.h"

#include <string_view>

#include <termios.h>

namespace tondel::platform {

enum PendingSignal {
    kResized = 1,    // SIGWINCH
    kSuspend = 2,    // SIGTSTP, SIGTTIN or SIGTTOU
    kContinued = 4,  // SIGCONT
};

// Installs the handlers. While the terminal is marked taken, a fatal signal writes
// `restore` to outFd and puts back `saved` on inFd before the process ends. A signal that
// was ignored when the handlers were installed stays ignored (nohup, a background job).
void installTerminalSignals(int inFd, int outFd, const termios& saved, std::string_view restore);
// Puts back the handlers found at installation.
void uninstallTerminalSignals();
void markTerminalTaken(bool taken);

// The self-pipe's read end, readable while a signal waits for the main loop.
int signalWakeFd();
// The PendingSignal bits that arrived since the last call; empties the pipe.
int takePendingSignals();

// Stops the process by the stop signal that last asked for it (SIGTSTP when none did), with
// that signal's default action; returns once continued. In an orphaned process group the
// system discards the stop, and this returns at once.
void suspendProcess();
// Stops the process as a background job that touched its terminal (SIGTTOU).
void suspendForTerminal();

}  // namespace tondel::platform
