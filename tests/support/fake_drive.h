// A drive's process of another build, for the tests of what a player does when it meets
// one: it holds the lock and listens at the place as a drive does, answers the requests
// every build has, and answers Hello with a version of its own, or (a build from before
// versions) drops the connection on it. Off ends it, its socket and lock let go.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/drive_protocol/packet_socket.h"
#include "platform/drive_protocol/socket_place.h"

namespace tondel::testing {

struct FakeDriveSettings {
    std::optional<std::int64_t> version;  // nullopt: from before versions
    bool playing = false;
    bool paused = false;
};

// Serves one connection at a time until told off; false when it could not take the place.
inline bool serveFakeDrive(const platform::SocketPlace& place, const FakeDriveSettings& drive,
                           const std::atomic<bool>* stop = nullptr,
                           std::atomic<int>* offs = nullptr,
                           std::atomic<bool>* listening = nullptr) {
    using namespace platform;
    if (!prepareSocketFolder(place, ::getuid())) return false;
    const int lock = ::open(place.lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0 || ::flock(lock, LOCK_EX | LOCK_NB) != 0) return false;
    ::unlink(place.socket.c_str());
    const auto bound = listenSocket(place.socket);
    if (!bound) return false;
    const int listener = *bound;
    if (listening != nullptr) *listening = true;
    bool off = false;
    while (!off && (stop == nullptr || !*stop)) {
        pollfd waiting{listener, POLLIN, 0};
        if (::poll(&waiting, 1, 50) <= 0) continue;
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        setTimeouts(fd, 50);  // a client that holds on does not keep a stop waiting
        for (;;) {
            const Receipt r = receiveMessage(fd);
            if (r.what == Received::TimedOut && (stop == nullptr || !*stop)) continue;
            if (r.what != Received::Message) break;
            const MessageKind kind = r.message.kind;
            const std::int64_t playing = drive.playing ? 1 : 0;
            if (kind == MessageKind::Hello && !drive.version) break;  // an unknown kind
            if (kind == MessageKind::Hello) {
                const std::int64_t inUse = drive.playing || drive.paused ? 1 : 0;
                sendMessage(fd,
                            makeMessage(MessageKind::Reply, {1, playing, *drive.version, inUse}));
            } else if (kind == MessageKind::AudioStatus) {
                sendMessage(fd, makeMessage(MessageKind::Reply,
                                            {0, playing, drive.paused ? 1 : 0, 150, 150}));
            } else if (kind == MessageKind::Off) {
                sendMessage(fd, makeMessage(MessageKind::Reply, {1, playing}));
                if (offs != nullptr) ++*offs;
                off = true;
                break;
            } else {
                sendMessage(fd, makeMessage(MessageKind::Reply, {0, playing, 0x212}));
            }
        }
        ::close(fd);
    }
    ::close(listener);
    ::unlink(place.socket.c_str());  // the socket goes before the lock, as a drive's does
    ::close(lock);
    return true;
}

// The fake in a thread of the test, until told off or the object goes.
class FakeDrive {
  public:
    FakeDrive(const platform::SocketPlace& place, FakeDriveSettings drive)
        : thread_([this, place, drive] {
              if (!serveFakeDrive(place, drive, &stop_, &offs_, &listening_)) listening_ = true;
          }) {
        while (!listening_) std::this_thread::yield();
    }
    ~FakeDrive() {
        stop_ = true;
        thread_.join();
    }
    FakeDrive(const FakeDrive&) = delete;
    FakeDrive& operator=(const FakeDrive&) = delete;

    int offs() const { return offs_; }

  private:
    std::atomic<bool> stop_ = false;
    std::atomic<int> offs_ = 0;
    std::atomic<bool> listening_ = false;
    std::thread thread_;
};

}  // namespace tondel::testing
