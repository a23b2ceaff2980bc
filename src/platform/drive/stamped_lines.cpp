// Stamps at the start of each log line. The journal is recognised as systemd says to: the
// device and inode in JOURNAL_STREAM are those of our standard error.
#include "platform/drive/stamped_lines.h"

#include <cstdio>
#include <cstdlib>

#include <sys/stat.h>

namespace tondel::platform {
namespace {

// Both ways in, overflow and xsputn, end in one loop that puts stamp_'s text before a line's first
// byte and hands the rest to out_; logStamp chooses the kind of stamp once, not per line.
bool stderrIsTheJournal() {
    const char* stream = std::getenv("JOURNAL_STREAM");
    unsigned long device = 0;
    unsigned long inode = 0;
    if (stream == nullptr || std::sscanf(stream, "%lu:%lu", &device, &inode) != 2) return false;
    struct stat info {};
    return ::fstat(2, &info) == 0 && info.st_dev == device && info.st_ino == inode;
}

}  // namespace

StampedLines::StampedLines(std::streambuf& out, std::function<std::string()> stamp)
    : out_(out), stamp_(std::move(stamp)) {}

int StampedLines::overflow(int byte) {
    // An eof argument carries no byte, so this reports success and spends no stamp.
    if (byte == traits_type::eof()) return traits_type::not_eof(byte);
    const char c = traits_type::to_char_type(byte);
    return xsputn(&c, 1) == 1 ? byte : traits_type::eof();
}

std::streamsize StampedLines::xsputn(const char* bytes, std::streamsize count) {
    for (std::streamsize i = 0; i < count; ++i) {
        // The stamp waits for a line's first byte: "a\n" gets one stamp, "a\nb" two.
        if (atLineStart_) {
            const std::string stamp = stamp_();
            out_.sputn(stamp.data(), static_cast<std::streamsize>(stamp.size()));
            atLineStart_ = false;
        }
        // Counts the caller's bytes, not the stamp's; atLineStart_ is already false, so a retry
        // adds no second stamp.
        if (out_.sputc(bytes[i]) == traits_type::eof()) return i;
        atLineStart_ = bytes[i] == '\n';
    }
    return count;
}

int StampedLines::sync() {
    return out_.pubsync();
}

std::string timeStamp(std::time_t when) {
    std::tm local{};
    ::localtime_r(&when, &local);
    char text[32];
    // A four-digit year makes 20 characters, and the length excludes the closing null.
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S ", &local);
    return std::string(text, length);
}

std::function<std::string()> logStamp() {
    if (stderrIsTheJournal()) return [] { return std::string("<6>"); };
    return [] { return timeStamp(std::time(nullptr)); };
}

}  // namespace tondel::platform
