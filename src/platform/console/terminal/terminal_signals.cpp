// Signal handlers of the terminal front end. Everything a handler touches is prepared
// beforehand in plain static storage; handlers call only write(), tcsetattr(), sigaction()
// and raise(), which POSIX lists as async-signal-safe.
#include "platform/console/terminal/terminal_signals.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace tondel::platform {
namespace {

// Every signal whose default action is to end the process (with or without a core dump).
// The real-time signals end it too; they are added when the list is first needed.
// clang-format off
constexpr std::array kStandardFatalSignals = {
    SIGHUP, SIGINT, SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGUSR1, SIGSEGV,
    SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};
// clang-format on
constexpr std::array kStopSignals = {SIGTSTP, SIGTTIN, SIGTTOU};
constexpr int kHighestSignal = 65;

int inputFd = -1;
int outputFd = -1;
termios savedMode{};
std::array<char, 256> restoreBytes{};
std::size_t restoreLength = 0;
volatile std::sig_atomic_t taken = 0;
volatile std::sig_atomic_t lastStopSignal = SIGTSTP;
std::array<int, 2> wakePipe = {-1, -1};
// The actions found at installation, put back by uninstallTerminalSignals().
std::array<struct sigaction, kHighestSignal> previousActions{};
std::array<bool, kHighestSignal> replaced{};
// Crash handlers run on a stack of their own, so that a stack overflow still gives the
// terminal back.
alignas(16) std::array<char, std::size_t{64} * 1024> crashStack{};

const std::vector<int>& allFatalSignals() {
    static const std::vector<int> signals = [] {
        std::vector<int> list(kStandardFatalSignals.begin(), kStandardFatalSignals.end());
        for (int signal = SIGRTMIN; signal <= SIGRTMAX && signal < kHighestSignal; ++signal) {
            list.push_back(signal);
        }
        return list;
    }();
    return signals;
}

void writeFully(int fd, const char* bytes, std::size_t length) {
    while (length > 0) {
        const ssize_t written = ::write(fd, bytes, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        bytes += written;
        length -= static_cast<std::size_t>(written);
    }
}

void setHandler(int signal, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    // Nothing else interrupts a handler: a second signal waits until the first has given
    // the terminal back.
    sigfillset(&action.sa_mask);
    action.sa_flags = flags;
    ::sigaction(signal, &action, nullptr);
}

void onFatalSignal(int signal) {
    if (taken) {
        taken = 0;
        // A terminal that is gone must not turn the restore into a second, different death.
        if (signal != SIGPIPE) setHandler(SIGPIPE, SIG_IGN, 0);
        writeFully(outputFd, restoreBytes.data(), restoreLength);
        ::tcsetattr(inputFd, TCSANOW, &savedMode);
    }
    // The handler was installed to reset itself, so the signal, blocked while the handler
    // runs, ends the process by its default action once the handler returns (a fault
    // re-raises itself on return too).
    ::raise(signal);
}

char wakeCode(int signal) {
    switch (signal) {
        case SIGWINCH: return 'W';
        case SIGCONT: return 'C';
        default: return 'S';
    }
}

void onWakingSignal(int signal) {
    const int savedErrno = errno;
    if (signal == SIGTSTP || signal == SIGTTIN || signal == SIGTTOU) lastStopSignal = signal;
    const char code = wakeCode(signal);
    // A full pipe already holds a wake-up, so a write that fails loses nothing.
    [[maybe_unused]] const ssize_t written = ::write(wakePipe[1], &code, 1);
    errno = savedErrno;
}

// Installs a handler unless the signal was ignored when we started; remembers what was there.
void replaceHandler(int signal, void (*handler)(int), int flags) {
    struct sigaction previous {};
    if (signal < 0 || signal >= kHighestSignal || ::sigaction(signal, nullptr, &previous) != 0) {
        return;
    }
    if (previous.sa_handler == SIG_IGN) return;
    if (!replaced[static_cast<std::size_t>(signal)]) {
        previousActions[static_cast<std::size_t>(signal)] = previous;
        replaced[static_cast<std::size_t>(signal)] = true;
    }
    setHandler(signal, handler, flags);
}

void openWakePipe() {
    if (wakePipe[0] >= 0) return;
    int fds[2];
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("cannot create a pipe: ") + std::strerror(errno));
    }
    wakePipe = {fds[0], fds[1]};
}

// Raises a stop signal with its default action and puts our handler back once continued.
void stopBy(int signal) {
    if (!replaced[static_cast<std::size_t>(signal)]) return;  // ignored from the start
    setHandler(signal, SIG_DFL, 0);
    ::raise(signal);
    // The stop takes effect when the signal is delivered, which is before raise() returns.
    setHandler(signal, onWakingSignal, 0);
}

}  // namespace

void installTerminalSignals(int inFd, int outFd, const termios& saved, std::string_view restore) {
    openWakePipe();
    inputFd = inFd;
    outputFd = outFd;
    savedMode = saved;
    restoreLength = std::min(restore.size(), restoreBytes.size());
    std::memcpy(restoreBytes.data(), restore.data(), restoreLength);
    stack_t stack{};
    stack.ss_sp = crashStack.data();
    stack.ss_size = crashStack.size();
    ::sigaltstack(&stack, nullptr);
    for (int signal : allFatalSignals()) {
        replaceHandler(signal, onFatalSignal, SA_RESETHAND | SA_ONSTACK);
    }
    replaceHandler(SIGWINCH, onWakingSignal, SA_RESTART);
    replaceHandler(SIGCONT, onWakingSignal, SA_RESTART);
    // No restart for the stop signals: a read or write that a background job is stopped for
    // returns, and the main loop stops the process instead of retrying at once.
    for (int signal : kStopSignals) replaceHandler(signal, onWakingSignal, 0);
}

void uninstallTerminalSignals() {
    taken = 0;
    for (int signal = 1; signal < kHighestSignal; ++signal) {
        const auto index = static_cast<std::size_t>(signal);
        if (!replaced[index]) continue;
        ::sigaction(signal, &previousActions[index], nullptr);
        replaced[index] = false;
    }
}

void markTerminalTaken(bool isTaken) {
    taken = isTaken ? 1 : 0;
}

int signalWakeFd() {
    openWakePipe();
    return wakePipe[0];
}

int takePendingSignals() {
    int pending = 0;
    char codes[64];
    ssize_t got;
    while ((got = ::read(signalWakeFd(), codes, sizeof codes)) > 0 || (got < 0 && errno == EINTR)) {
        for (ssize_t i = 0; i < got; ++i) {
            pending |= codes[i] == 'W' ? kResized : codes[i] == 'S' ? kSuspend : kContinued;
        }
    }
    return pending;
}

void suspendProcess() {
    stopBy(lastStopSignal);
    lastStopSignal = SIGTSTP;
}

void suspendForTerminal() {
    stopBy(SIGTTOU);
}

}  // namespace tondel::platform
