// The user's settings file: found by the XDG base-directory rules, read whole (it is small),
// split into "name = value" lines. What the names mean is the option table's business.
#include "platform/settings_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/argument_text.h"

namespace tondel::platform {
namespace {

// More than any settings file needs; a larger one is a mistake, not settings.
constexpr off_t kLargestFile = off_t{64} * 1024;

// Returns a view into the caller's text, empty when it is all blanks. "\r" counts as a blank, so a
// file with CRLF line ends reads the same.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == text.npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

bool isNameByte(char byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || byte == '-';
}

// An empty name is refused too, so "= value" is an error rather than a nameless setting.
bool isName(std::string_view text) {
    if (text.empty()) return false;
    for (char byte : text) {
        if (!isNameByte(byte)) return false;
    }
    return true;
}

std::string lineError(const std::string& path, int number, const std::string& message) {
    return argumentText(path) + ":" + std::to_string(number) + ": " + message;
}

}  // namespace

// A relative or empty configHome is passed over for home, as the XDG rules ask. With neither
// absolute the path is empty, which readSettings takes as no settings.
std::string settingsPath(const char* configHome, const char* home) {
    if (configHome != nullptr && configHome[0] == '/') {
        return std::string(configHome) + "/tondel/tondel.conf";
    }
    if (home != nullptr && home[0] == '/') return std::string(home) + "/.config/tondel/tondel.conf";
    return "";
}

// Stops at the first bad line: error is then set, and lines still holds the settings read before
// it.
Settings parseSettings(std::string path, std::string_view text) {
    Settings settings;
    settings.path = std::move(path);
    int number = 0;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without "\n" must empty the text here: npos + 1 wraps to 0, and the loop
        // would read the same line for ever.
        text = end == text.npos ? std::string_view{} : text.substr(end + 1);
        // Counted before blank and comment lines are skipped, so the number matches the file's own
        // lines.
        ++number;
        // A "#" starts a comment anywhere, even inside a value: "disc = a#b" gives "a".
        if (const auto hash = line.find('#'); hash != line.npos) line = line.substr(0, hash);
        line = trimmed(line);
        if (line.empty()) continue;
        const auto equals = line.find('=');
        // Without "=" the whole line is the name, as substr takes npos for the rest.
        const std::string_view name = trimmed(line.substr(0, equals));
        if (!isName(name)) {
            settings.error =
                lineError(settings.path, number,
                          "not a setting: '" + argumentText(line) + "' (a line is name = value)");
            return settings;
        }
        SettingLine setting{std::string(name), std::nullopt, number};
        // "mouse" alone leaves the value nullopt, "mouse =" makes it an empty string. Only the
        // first "=" splits, so "x = a=b" gives "a=b".
        if (equals != line.npos) setting.value = std::string(trimmed(line.substr(equals + 1)));
        settings.lines.push_back(std::move(setting));
    }
    return settings;
}

Settings readSettings(const std::string& path) {
    Settings none;
    if (path.empty()) return none;
    // Not blocking: a FIFO put in the file's place must not hang the start.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        // No such file, or a path leading through something not a directory, means no settings and
        // is no error.
        if (errno == ENOENT || errno == ENOTDIR) return none;
        none.error = argumentText(path) + ": " + std::strerror(errno);
        return none;
    }
    struct stat status {};
    std::string text;
    // Asks the open descriptor, not the path, so the file checked is the one read.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        none.error = argumentText(path) + ": not a regular file";
    } else if (status.st_size > kLargestFile) {
        none.error = argumentText(path) + ": larger than a settings file can be (64 KB)";
    } else {
        text.resize(static_cast<std::size_t>(status.st_size));
        const ssize_t got = ::pread(fd, text.data(), text.size(), 0);
        if (got < 0) none.error = argumentText(path) + ": " + std::strerror(errno);
        // If the file shrank after fstat, this drops the unread tail of zero bytes.
        text.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
    }
    ::close(fd);
    if (!none.error.empty()) return none;
    return parseSettings(path, text);
}

Settings userSettings() {
    return readSettings(settingsPath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")));
}

}  // namespace tondel::platform
