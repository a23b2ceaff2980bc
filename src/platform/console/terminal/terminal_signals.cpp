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

#include <fcntl.h>
#include <unistd.h>

namespace tondel::platform {
namespace {

constexpr std::array kFatalSignals = {SIGTERM, SIGHUP,  SIGQUIT, SIGINT,
                                      SIGSEGV, SIGABRT, SIGBUS,  SIGFPE};
constexpr std::array kWakingSignals = {SIGWINCH, SIGTSTP, SIGCONT};

int terminalFd = -1;
termios savedMode{};
std::array<char, 256> restoreBytes{};
std::size_t restoreLength = 0;
volatile std::sig_atomic_t taken = 0;
std::array<int, 2> wakePipe = {-1, -1};
// Crash handlers run on a stack of their own, so that a stack overflow still gives the
// terminal back.
alignas(16) std::array<char, 64 * 1024> crashStack{};

void writeFully(int fd, const char* bytes, std::size_t length) {
    while (length > 0) {
        const ssize_t written = ::write(fd, bytes, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        bytes += written;
        length -= static_cast<std::size_t>(written);
    }
}

void onFatalSignal(int signal) {
    if (taken) {
        writeFully(terminalFd, restoreBytes.data(), restoreLength);
        ::tcsetattr(terminalFd, TCSANOW, &savedMode);
        taken = 0;
    }
    // The handler was installed to reset itself, so this ends the process by the signal's
    // default action once the handler returns (a fault re-raises itself on return too).
    ::raise(signal);
}

void onWakingSignal(int signal) {
    const int savedErrno = errno;
    const char code = signal == SIGWINCH ? 'W' : signal == SIGTSTP ? 'S' : 'C';
    (void)::write(wakePipe[1], &code, 1);
    errno = savedErrno;
}

void setHandler(int signal, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    ::sigaction(signal, &action, nullptr);
}

void openWakePipe() {
    if (wakePipe[0] >= 0) return;
    int fds[2];
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("cannot create a pipe: ") + std::strerror(errno));
    }
    wakePipe = {fds[0], fds[1]};
}

}  // namespace

void installTerminalSignals(int fd, const termios& saved, std::string_view restore) {
    openWakePipe();
    terminalFd = fd;
    savedMode = saved;
    restoreLength = std::min(restore.size(), restoreBytes.size());
    std::memcpy(restoreBytes.data(), restore.data(), restoreLength);
    stack_t stack{};
    stack.ss_sp = crashStack.data();
    stack.ss_size = crashStack.size();
    ::sigaltstack(&stack, nullptr);
    for (int signal : kFatalSignals) setHandler(signal, onFatalSignal, SA_RESETHAND | SA_ONSTACK);
    for (int signal : kWakingSignals) setHandler(signal, onWakingSignal, SA_RESTART);
}

void uninstallTerminalSignals() {
    taken = 0;
    for (int signal : kFatalSignals) setHandler(signal, SIG_DFL, 0);
    for (int signal : kWakingSignals) setHandler(signal, SIG_DFL, 0);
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
    setHandler(SIGTSTP, SIG_DFL, 0);
    ::raise(SIGTSTP);
    setHandler(SIGTSTP, onWakingSignal, SA_RESTART);
}

}  // namespace tondel::platform
