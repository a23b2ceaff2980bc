// The terminal given back on every signal that ends or stops the program: the program runs
// on a pseudo-terminal as a job of its own, in the foreground, started by a session process
// that plays the shell; the test sends the signals and reads back the terminal's settings,
// what was written to it, and how the job ended or stopped.
#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "platform/console/terminal/terminal_front_end.h"
#include "platform/console/terminal/terminal_signals.h"
#include "support/pty.h"

namespace tondel {
namespace {

using platform::monotonicClockMs;
using testing::Pty;
using testing::sameMode;

constexpr std::string_view kEnter = "\x1b[?1049h";
// What a terminal given back must have received: mouse reports off, the cursor shown, the
// main screen back.
constexpr std::array<std::string_view, 4> kLeave = {"\x1b[?1006l", "\x1b[?1000l", "\x1b[?25h",
                                                    "\x1b[?1049l"};

bool hasAll(const std::string& output, std::span<const std::string_view> sequences) {
    for (std::string_view sequence : sequences) {
        if (output.find(sequence) == std::string::npos) return false;
    }
    return true;
}

// What waitpid() reported about the job: stopped, continued, or ended (by a signal or not).
struct JobReport {
    enum Kind { Stopped, Continued, Killed, Exited } kind = Exited;
    int value = 0;  // the signal, or the exit status
};

std::string describe(const std::optional<JobReport>& report) {
    if (!report) return "no report";
    static constexpr const char* kNames[] = {"stopped by", "continued", "killed by", "exited"};
    return std::string(kNames[report->kind]) + " " + std::to_string(report->value);
}

// The program: takes the terminal and runs its loop until a signal ends it. With
// separateInput, input is read from a descriptor open for reading only and output goes to
// another one.
[[noreturn]] void runProgram(const std::string& slave, bool separateInput) {
    const int in = ::open(slave.c_str(), separateInput ? O_RDONLY : O_RDWR);
    const int out = separateInput ? ::open(slave.c_str(), O_WRONLY) : in;
    if (in < 0 || out < 0) ::_exit(90);
    platform::TerminalFrontEnd frontEnd(in, out, true);
    platform::Screen screen(frontEnd.rows());
    screen.put(0, 0, {'Q', 0x07});
    for (;;) frontEnd.wait(screen, monotonicClockMs() + 1000);
}

// The shell's part: a session of its own with the terminal as its controlling terminal,
// the program as a foreground job, and a report on the pipe for each change of the job.
[[noreturn]] void runSession(const std::string& slave, bool separateInput, int reports,
                             const std::vector<int>& ignored) {
    ::setsid();
    const int tty = ::open(slave.c_str(), O_RDWR);
    if (tty < 0) ::_exit(91);
    ::signal(SIGHUP, SIG_IGN);  // the test closes the terminal: only the job is to end
    ::signal(SIGTTOU, SIG_IGN);
    const pid_t program = ::fork();
    if (program == 0) {
        ::setpgid(0, 0);
        ::tcsetpgrp(tty, ::getpid());
        ::signal(SIGHUP, SIG_DFL);
        ::signal(SIGTTOU, SIG_DFL);
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::close(reports);
        for (int number : ignored) ::signal(number, SIG_IGN);  // as nohup leaves SIGHUP
        runProgram(slave, separateInput);
    }
    ::setpgid(program, program);
    (void)!::write(reports, &program, sizeof program);
    for (;;) {
        int status = 0;
        if (::waitpid(program, &status, WUNTRACED | WCONTINUED) < 0) ::_exit(0);
        JobReport report;
        if (WIFSTOPPED(status)) {
            report = {JobReport::Stopped, WSTOPSIG(status)};
        } else if (WIFCONTINUED(status)) {
            report = {JobReport::Continued, 0};
        } else if (WIFSIGNALED(status)) {
            report = {JobReport::Killed, WTERMSIG(status)};
        } else {
            report = {JobReport::Exited, WEXITSTATUS(status)};
        }
        (void)!::write(reports, &report, sizeof report);
        if (report.kind == JobReport::Killed || report.kind == JobReport::Exited) ::_exit(0);
    }
}

class Job {
  public:
    // With separateInput, input and output are different descriptors; the signals ignored
    // are ignored when the program starts.
    explicit Job(bool separateInput = false, const std::vector<int>& ignored = {})
        : pty_(25, 80), before_(pty_.mode()) {
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        const std::string slave = pty_.slaveName();
        session_ = ::fork();
        if (session_ == 0) {
            // Only the program may keep the terminal open, so that closing it is a hangup.
            ::close(pty_.master);
            ::close(pty_.slave);
            ::close(fds[0]);
            runSession(slave, separateInput, fds[1], ignored);
        }
        ::close(fds[1]);
        reports_ = fds[0];
        EXPECT_TRUE(readFully(&program_, sizeof program_, 5000)) << "no program started";
        output_ = pty_.output(20);
        for (int i = 0; i < 250 && output_.find(kEnter) == std::string::npos; ++i) {
            output_ += pty_.output(20);
        }
    }
    ~Job() {
        if (program_ > 0) ::kill(program_, SIGKILL);
        if (session_ > 0) ::kill(session_, SIGKILL);
        ::waitpid(session_, nullptr, 0);
        ::close(reports_);
    }
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    bool took() const { return output_.find(kEnter) != std::string::npos; }
    // Signals the program while it lives: once it has ended, program_ is -1, and kill(-1)
    // would signal every process the test may signal.
    void signal(int number) const {
        ASSERT_GT(program_, 0) << "the program has ended";
        ::kill(program_, number);
    }
    // The next change of the job, waiting up to timeoutMs for it.
    std::optional<JobReport> next(int timeoutMs = 5000) {
        JobReport report;
        if (!readFully(&report, sizeof report, timeoutMs)) return std::nullopt;
        if (report.kind == JobReport::Killed || report.kind == JobReport::Exited) program_ = -1;
        return report;
    }
    // What was written to the terminal since the last call.
    std::string output() { return pty_.output(10); }
    bool modeGivenBack() const { return sameMode(pty_.mode(), before_); }
    bool modeRaw() const { return (pty_.mode().c_lflag & (ICANON | ECHO)) == 0; }
    void closeTerminal() { pty_.closeMaster(); }

  private:
    bool readFully(void* into, std::size_t size, int timeoutMs) const {
        auto* bytes = static_cast<char*>(into);
        const std::int64_t deadline = monotonicClockMs() + timeoutMs;
        while (size > 0) {
            pollfd fd{reports_, POLLIN, 0};
            const auto left = static_cast<int>(deadline - monotonicClockMs());
            if (left <= 0 || ::poll(&fd, 1, left) <= 0) return false;
            const ssize_t got = ::read(reports_, bytes, size);
            if (got <= 0) return false;
            bytes += got;
            size -= static_cast<std::size_t>(got);
        }
        return true;
    }

    Pty pty_;
    termios before_;
    pid_t session_ = -1;
    pid_t program_ = -1;
    int reports_ = -1;
    std::string output_;
};

// Every signal whose default action ends the process, as signal(7) lists them, and the
// first and last real-time signals.
std::vector<int> signalsThatEndTheProcess() {
    std::vector<int> signals = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                                SIGFPE,  SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                                SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGSYS};
#ifdef SIGSTKFLT
    signals.push_back(SIGSTKFLT);
#endif
#ifdef SIGPWR
    signals.push_back(SIGPWR);
#endif
    signals.push_back(SIGRTMIN);
    signals.push_back(SIGRTMAX);
    return signals;
}

TEST(TerminalSignals, EverySignalThatEndsTheProgramGivesTheTerminalBackFirst) {
    for (int number : signalsThatEndTheProcess()) {
        SCOPED_TRACE(std::string("signal ") + std::to_string(number) + " " + strsignal(number));
        Job job;
        ASSERT_TRUE(job.took());
        job.signal(number);
        const auto report = job.next();
        ASSERT_TRUE(report && report->kind == JobReport::Killed && report->value == number)
            << describe(report) << ": the program must end by the signal it got";
        EXPECT_TRUE(job.modeGivenBack());
        EXPECT_TRUE(hasAll(job.output(), kLeave));
    }
}

TEST(TerminalSignals, TheRestoreGoesToTheOutputWhenInputIsAnotherDescriptor) {
    // tondel </dev/tty: input open for reading only, output a descriptor of its own.
    Job job(true);
    ASSERT_TRUE(job.took());
    job.signal(SIGTERM);
    const auto report = job.next();
    ASSERT_TRUE(report && report->kind == JobReport::Killed) << describe(report);
    EXPECT_TRUE(job.modeGivenBack());
    EXPECT_TRUE(hasAll(job.output(), kLeave));
}

// One stop by the signal and the continue after it: the terminal given back while stopped,
// taken again and the screen drawn afresh once continued.
void stopAndContinue(Job& job, int number) {
    job.signal(number);
    auto report = job.next();
    ASSERT_TRUE(report && report->kind == JobReport::Stopped && report->value == number)
        << describe(report);
    EXPECT_TRUE(job.modeGivenBack());
    EXPECT_TRUE(hasAll(job.output(), kLeave));

    job.signal(SIGCONT);
    report = job.next();
    ASSERT_TRUE(report && report->kind == JobReport::Continued) << describe(report);
    std::string output = job.output();
    for (int i = 0; i < 100 && output.find('Q') == std::string::npos; ++i) output += job.output();
    EXPECT_NE(output.find(kEnter), std::string::npos);
    EXPECT_NE(output.find('Q'), std::string::npos) << "the screen is drawn afresh";
    EXPECT_TRUE(job.modeRaw());
}

TEST(TerminalSignals, StoppedTheTerminalIsGivenBackAndTakenAgainOnContinue) {
    for (int number : {SIGTSTP, SIGTTIN, SIGTTOU}) {
        SCOPED_TRACE(strsignal(number));
        Job job;
        ASSERT_TRUE(job.took());
        // Twice: after the first resume, the next stop must still go through the program.
        for (int cycle = 1; cycle <= 2 && !::testing::Test::HasFatalFailure(); ++cycle) {
            SCOPED_TRACE("stop " + std::to_string(cycle));
            stopAndContinue(job, number);
        }
        if (::testing::Test::HasFatalFailure()) return;
        job.signal(SIGTERM);
        const auto report = job.next();
        EXPECT_TRUE(report && report->kind == JobReport::Killed) << describe(report);
    }
}

TEST(TerminalSignals, ASignalIgnoredAtTheStartStaysIgnored) {
    // Under nohup a hang-up does not end the program; started with SIGTSTP ignored, a stop
    // does not stop it (nothing would continue it).
    for (int number : {SIGHUP, SIGTSTP}) {
        SCOPED_TRACE(strsignal(number));
        Job job(false, {number});
        ASSERT_TRUE(job.took());
        job.signal(number);
        const auto ignored = job.next(500);
        EXPECT_FALSE(ignored) << describe(ignored);
        EXPECT_TRUE(job.modeRaw()) << "the terminal is still the program's";
        job.signal(SIGTERM);
        const auto report = job.next();
        EXPECT_TRUE(report && report->kind == JobReport::Killed && report->value == SIGTERM)
            << describe(report);
    }
}

TEST(TerminalSignals, ClosingTheTerminalEndsTheProgramAsAHangup) {
    Job job;
    ASSERT_TRUE(job.took());
    job.closeTerminal();
    const auto report = job.next();
    EXPECT_TRUE(report && report->kind == JobReport::Killed && report->value == SIGHUP)
        << describe(report);
}

}  // namespace
}  // namespace tondel
