/*
 * Imitates the kernel's uevent socket with Unix socket pairs and watches a control file through
 * inotify. open gives the program one end and keeps the other in peers; announce sends a message
 * through each kept end, and closed drops it. The methods take no lock on this shared state, so
 * calls that may overlap need ordering by the caller.
 */
#include "uevents.h"

#include <sys/inotify.h>
#include <sys/socket.h>
#include <unistd.h>
#include <array>
#include <cerrno>
#include <thread>

#include "real.h"

namespace cdrom_double {

namespace {

// As the kernel's for an sr disk: the header, then NUL-separated KEY=VALUE fields.
std::string mediaChangeMessage(unsigned sequence) {
    const std::string devpath = "/devices/cdrom_double/block/sr0";
    const std::string fields[] = {"change@" + devpath,
                                  "ACTION=change",
                                  "DEVPATH=" + devpath,
                                  "SUBSYSTEM=block",
                                  "DISK_MEDIA_CHANGE=1",
                                  "DEVNAME=sr0",
                                  "DEVTYPE=disk",
                                  "SEQNUM=" + std::to_string(sequence),
                                  "MAJOR=11",
                                  "MINOR=0"};
    std::string message;
    // Appending the character puts a NUL after each field, the last one included.
    for (const std::string& field : fields) message += field + '\0';
    return message;
}

// Calls `changed` for each inotify event on the file `name` of the watched folder.
void watchLoop(int inotify, std::string name, std::function<void()> changed) {
    alignas(inotify_event) std::array<char, 4096> buffer{};
    for (;;) {
        const ssize_t size = read(inotify, buffer.data(), buffer.size());
        if (size < 0 && errno == EINTR) continue;
        if (size <= 0) return;
        // Events that arrive in one read are merged, so several writes close together may lead to
        // a single call.
        bool ours = false;
        for (ssize_t at = 0; at < size;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
            // Events without a name have length 0. The name is padded with NULs, so it is compared
            // as a C string, while the step below uses the full padded length.
            if (event->len > 0 && name == event->name) ours = true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
        if (ours) changed();
    }
}

}  // namespace

int Uevents::open(int type) {
    int ends[2];
    // The type argument may carry these flags, which then apply to both ends. Datagrams keep each
    // announcement a separate message.
    const int flags = type & (SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (socketpair(AF_UNIX, SOCK_DGRAM | flags, 0, ends) != 0) return -1;
    peers[ends[0]] = ends[1];
    return ends[0];
}

void Uevents::closed(int fd) {
    const auto found = peers.find(fd);
    if (found == peers.end()) return;
    real().close(found->second);
    peers.erase(found);
}

void Uevents::announce() {
    const std::string message = mediaChangeMessage(++sequence);
    for (const auto& [program, ours] : peers) {
        // A program that does not read its socket loses messages instead of blocking the sender,
        // and a closed far end raises no SIGPIPE.
        send(ours, message.data(), message.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    }
}

void Uevents::watch(const std::string& controlPath, std::function<void()> changed) {
    if (inotify >= 0 || controlPath.empty()) return;
    const std::size_t slash = controlPath.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : controlPath.substr(0, slash);
    const std::string name = controlPath.substr(slash == std::string::npos ? 0 : slash + 1);
    inotify = inotify_init1(IN_CLOEXEC);
    if (inotify < 0) return;
    // Watching the folder rather than the file still works when the file is replaced by a rename,
    // or deleted and made again.
    if (inotify_add_watch(inotify, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE) < 0) {
        real().close(inotify);
        inotify = -1;
        return;
    }
    std::thread(watchLoop, inotify, name, std::move(changed)).detach();
}

// For the child of a fork, where the watching thread does not exist. Closing its copies leaves the
// parent's descriptors open, and resetting inotify to -1 lets watch start afresh.
void Uevents::forgetAfterFork() {
    for (const auto& [program, ours] : peers) real().close(ours);
    peers.clear();
    if (inotify >= 0) real().close(inotify);
    inotify = -1;
}

}  // namespace cdrom_double
