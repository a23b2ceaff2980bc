// A private PulseAudio for the sound tests: a null sink "tondel_test" at 44,100 Hz stereo,
// in a runtime directory of its own that this process is pointed at (XDG_RUNTIME_DIR, HOME),
// so nothing reaches the user's own server. Absent pulseaudio, available() says why.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace tondel::testing {

class PulseServer {
  public:
    PulseServer() {
        char pattern[] = "/tmp/tondel-pulse-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) {
            why_ = "no temporary directory";
            return;
        }
        dir_ = pattern;
        if (!onPath("pulseaudio")) {
            why_ = "pulseaudio is not installed (scripts/install-deps.sh installs it)";
            return;
        }
        std::filesystem::create_directories(dir_ / "run");
        std::filesystem::create_directories(dir_ / "home");
        std::filesystem::permissions(dir_ / "run", std::filesystem::perms::owner_all);
        ::setenv("XDG_RUNTIME_DIR", (dir_ / "run").c_str(), 1);
        ::setenv("HOME", (dir_ / "home").c_str(), 1);
        ::unsetenv("PULSE_SERVER");
        start();
    }
    ~PulseServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGCONT);
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        std::error_code ignored;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
    }
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    bool available() const { return why_.empty(); }
    // Stops the server as a hung one would be (SIGSTOP), and lets it go on (SIGCONT).
    void hang() const { ::kill(pid_, SIGSTOP); }
    void resume() const { ::kill(pid_, SIGCONT); }
    const std::string& why() const { return why_; }

  private:
    static bool onPath(const char* program) {
        const std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
        return std::system(command.c_str()) == 0;
    }

    void start() {
        const std::string log = "--log-target=file:" + (dir_ / "pa.log").string();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::execlp("pulseaudio", "pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "-n",
                     log.c_str(), "-L", "module-native-protocol-unix", "-L",
                     "module-null-sink sink_name=tondel_test rate=44100 channels=2",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        const auto socket = dir_ / "run" / "pulse" / "native";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!std::filesystem::exists(socket)) {
            if (::waitpid(pid_, nullptr, WNOHANG) != 0) pid_ = -1;
            if (pid_ < 0 || std::chrono::steady_clock::now() > deadline) {
                why_ = "the private pulseaudio did not start";
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    std::filesystem::path dir_;
    std::string why_;
    pid_t pid_ = -1;
};

}  // namespace tondel::testing
