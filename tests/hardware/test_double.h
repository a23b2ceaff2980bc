// What the hardware drive tests share: the CD drive test double's node, control file and
// log, as main() set them up (the binary runs again with the double preloaded).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "platform/cdrom/cdrom.h"
#include "platform/cdrom/disc/disc.h"

namespace tondel::testing::hardware {

namespace fs = std::filesystem;

// The set-up made, or nullptr with the line why not in `error`, for checks that look at both.
inline std::unique_ptr<platform::Cdrom> orNull(
    platform::Result<std::unique_ptr<platform::Cdrom>> made, std::string& error) {
    if (!made) {
        error = made.error();
        return nullptr;
    }
    error.clear();
    return std::move(*made);
}

inline std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

inline std::string node() {
    return env("TONDEL_CDROM_DOUBLE_DEVICE");
}

// Replaced whole (a new inode), so that the double sees every change.
inline void control(const std::string& text) {
    const std::string path = env("TONDEL_CDROM_DOUBLE_CONTROL");
    std::ofstream(path + ".new") << text;
    fs::rename(path + ".new", path);
}

inline std::string logText() {
    std::ifstream in(env("TONDEL_CDROM_DOUBLE_LOG"));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline bool logged(const std::string& line) {
    return logText().find(line) != std::string::npos;
}

// Whether the kernel's lock is on, as the double keeps it for every process.
inline bool keptLocked() {
    return fs::exists(env("TONDEL_CDROM_DOUBLE_CONTROL") + ".lock");
}

inline void clearLog() {
    fs::remove(env("TONDEL_CDROM_DOUBLE_LOG"));
}

constexpr const char* kDefaultDisc = "tray closed\ndisc 0,4500,9000,13500\n";

// The double's LBAs as our absolute frames.
constexpr std::int64_t frameOf(std::int64_t lba) {
    return lba + platform::kPregapFrames;
}

}  // namespace tondel::testing::hardware
