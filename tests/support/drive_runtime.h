// A private runtime folder for a test that meets the drive's process: XDG_RUNTIME_DIR points
// into a fresh temporary folder for the test's life, and any drive still holding the lock
// there at the end is killed, so tests meet neither each other's drives nor a user's.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/drive_protocol/socket_place.h"

namespace tondel::testing {

class DriveRuntime {
  public:
    DriveRuntime() {
        char pattern[] = "/tmp/tondel-drive-test-XXXXXX";
        folder_ = ::mkdtemp(pattern);
        ::setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
        place = platform::socketPlace(folder_.c_str(), ::getuid());
    }
    ~DriveRuntime() {
        // A drive a link of this test started is its child: reaped here, it leaves no zombie.
        if (const pid_t pid = drivePid(); pid > 0 && ::kill(pid, SIGKILL) == 0) {
            ::waitpid(pid, nullptr, 0);
        }
        std::filesystem::remove_all(folder_);
        ::unsetenv("XDG_RUNTIME_DIR");
    }

    // The process id the running drive wrote into its lock file; 0 when none is there. A
    // drive that has ended but is not yet reaped (it is no child of ours: whoever adopted
    // it may take seconds) counts as gone.
    pid_t drivePid() const {
        std::ifstream lock(place.lock);
        pid_t pid = 0;
        lock >> pid;
        return pid > 0 && ::kill(pid, 0) == 0 && !ended(pid) ? pid : 0;
    }

    std::string log() const {
        std::ifstream file(place.log);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

    const std::string& folder() const { return folder_; }

    platform::SocketPlace place;

  private:
    // The process is a zombie: the state after the command's closing parenthesis is Z.
    static bool ended(pid_t pid) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        const std::string line((std::istreambuf_iterator<char>(stat)), {});
        const std::size_t close = line.rfind(')');
        return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
    }

    std::string folder_;
};

// Polls `done` every 10 ms for up to `limit`; true as soon as it holds.
inline bool eventually(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::milliseconds(3000)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

// The monotonic clock in milliseconds, as the drive and the player keep time.
inline std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace tondel::testing
