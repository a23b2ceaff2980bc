// The hardware drive tests' main: the binary starts itself again with the CD drive test
// double preloaded, its device node (a link to /dev/full), control file and log in a scratch
// folder of its own.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

#include <unistd.h>

#include "hardware/test_double.h"

namespace {

namespace fs = std::filesystem;

// Makes a scratch folder with the node, the control file and the log, and starts this binary
// again with the double preloaded.
[[noreturn]] void restartWithTheDouble(char** argv) {
    char scratch[] = "/tmp/tondel-hardware-test-XXXXXX";
    if (::mkdtemp(scratch) == nullptr) std::abort();
    const std::string dir = scratch;
    fs::create_symlink("/dev/full", dir + "/cdrom");
    ::setenv("TONDEL_CDROM_DOUBLE_DEVICE", (dir + "/cdrom").c_str(), 1);
    ::setenv("TONDEL_CDROM_DOUBLE_CONTROL", (dir + "/control").c_str(), 1);
    ::setenv("TONDEL_CDROM_DOUBLE_LOG", (dir + "/log").c_str(), 1);
    ::setenv("TONDEL_HARDWARE_TEST_DIR", dir.c_str(), 1);
    ::setenv("LD_PRELOAD", TONDEL_CDROM_DOUBLE_PRELOAD, 1);
    ::execv("/proc/self/exe", argv);
    std::perror("execv");
    std::abort();
}

}  // namespace

int main(int argc, char** argv) {
    using tondel::testing::hardware::env;
    if (env("TONDEL_HARDWARE_TEST_DIR").empty()) restartWithTheDouble(argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // The double's thread may still be writing its last log line: try again a little later.
    std::error_code error;
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (std::filesystem::remove_all(env("TONDEL_HARDWARE_TEST_DIR"), error) !=
                static_cast<std::uintmax_t>(-1) &&
            !error) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return result;
}
