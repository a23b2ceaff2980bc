// The kernel's media events for one disk: its sysfs says whether they come, the kobject
// uevent socket brings them.
#include "platform/cdrom/hardware/media_events.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <optional>
#include <string>

#include <fcntl.h>
#include <linux/netlink.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace tondel::platform {
namespace {

// The kernel's uevents are at most 2 KiB (UEVENT_BUFFER_SIZE); anything longer is not one.
constexpr std::size_t kMessageLimit = 8192;
// Read at one wake at most; a flood waits for the next.
constexpr int kMessagesPerDrain = 64;
constexpr unsigned kKernelGroup = 1;

// What the fields of one message said.
struct Fields {
    bool changeAction = false;
    bool blockSubsystem = false;
    bool mediaEvent = false;
    bool major = false;
    bool minor = false;
};

void note(std::string_view field, DiskNumber disk, Fields& seen) {
    if (field == "ACTION=change") seen.changeAction = true;
    if (field == "SUBSYSTEM=block") seen.blockSubsystem = true;
    if (field == "DISK_MEDIA_CHANGE=1" || field == "DISK_EJECT_REQUEST=1") seen.mediaEvent = true;
    if (field == "MAJOR=" + std::to_string(disk.major)) seen.major = true;
    if (field == "MINOR=" + std::to_string(disk.minor)) seen.minor = true;
}

// A number alone on its line (sysfs ends it with a newline); nullopt otherwise.
std::optional<long> numberIn(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

bool listsMediaChange(std::string_view events) {
    while (!events.empty()) {
        const std::size_t end = events.find_first_of(" \n");
        if (events.substr(0, end) == "media_change") return true;
        if (end == std::string_view::npos) break;
        events.remove_prefix(end + 1);
    }
    return false;
}

// A small text file read whole with open and read, at most 256 bytes; empty when unreadable.
std::string smallFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "";
    std::array<char, 256> text{};
    const ssize_t size = ::read(fd, text.data(), text.size());
    ::close(fd);
    return size > 0 ? std::string(text.data(), static_cast<std::size_t>(size)) : "";
}

bool kernelPollsNode(DiskNumber disk) {
    const std::string folder =
        "/sys/dev/block/" + std::to_string(disk.major) + ":" + std::to_string(disk.minor) + "/";
    return kernelPollsDisk(smallFile(folder + "events"), smallFile(folder + "events_poll_msecs"),
                           smallFile("/sys/module/block/parameters/events_dfl_poll_msecs"));
}

int ueventSocket() {
    const int fd =
        ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
    if (fd < 0) return -1;
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = kKernelGroup;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

bool announcesMediaChange(std::string_view message, DiskNumber disk) {
    if (message.size() > kMessageLimit) return false;
    const std::size_t headerEnd = message.find('\0');
    if (headerEnd == std::string_view::npos || !message.starts_with("change@")) return false;
    message.remove_prefix(headerEnd + 1);
    Fields seen;
    for (std::size_t end = message.find('\0'); end != std::string_view::npos;
         end = message.find('\0')) {
        note(message.substr(0, end), disk, seen);
        message.remove_prefix(end + 1);
    }
    return seen.changeAction && seen.blockSubsystem && seen.mediaEvent && seen.major && seen.minor;
}

// The block layer polls a disk at its own interval when that is above 0, at the default
// when it is -1. A disk on the default interval is polled only if its driver asked for it
// (sr, the SCSI CD-ROM driver, does); sysfs does not show that, so it is taken as asked.
bool kernelPollsDisk(std::string_view events, std::string_view pollMsecs,
                     std::string_view defaultPollMsecs) {
    if (!listsMediaChange(events)) return false;
    const std::optional<long> interval = numberIn(pollMsecs);
    if (!interval || *interval == 0) return false;
    if (*interval > 0) return true;
    const std::optional<long> fallback = numberIn(defaultPollMsecs);
    return *interval == -1 && fallback && *fallback > 0;
}

std::unique_ptr<MediaEvents> MediaEvents::open(const std::string& node) {
    struct stat info {};
    if (::stat(node.c_str(), &info) != 0 || !S_ISBLK(info.st_mode)) return nullptr;
    const DiskNumber disk{major(info.st_rdev), minor(info.st_rdev)};
    if (!kernelPollsNode(disk)) return nullptr;
    const int socket = ueventSocket();
    if (socket < 0) return nullptr;
    return std::unique_ptr<MediaEvents>(new MediaEvents(socket, disk));
}

MediaEvents::~MediaEvents() {
    ::close(socket_);
}

bool MediaEvents::drain() {
    std::array<char, kMessageLimit> message{};
    bool changed = false;
    for (int i = 0; i < kMessagesPerDrain; ++i) {
        const ssize_t size = ::recv(socket_, message.data(), message.size(), MSG_TRUNC);
        if (size < 0 && errno == ENOBUFS) {
            changed = true;  // messages were lost, ours among them perhaps
            continue;
        }
        if (size <= 0) break;  // EAGAIN: nothing more, or the socket failed
        const auto length = static_cast<std::size_t>(size);
        if (length <= message.size()) {
            changed |= announcesMediaChange(std::string_view(message.data(), length), disk_);
        }
    }
    return changed;
}

}  // namespace tondel::platform
