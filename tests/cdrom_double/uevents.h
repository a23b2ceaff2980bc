// The kernel's side of media events for the double's drive: the kobject uevent socket a
// program opens is one end of a socketpair, and a change of tray or disc applied from the
// control file is announced on it as the block layer announces one ("change@…/block/sr0",
// DISK_MEDIA_CHANGE=1, MAJOR=11, MINOR=0). A thread watches the control file (inotify) so
// that a change made there is announced while the program sleeps, as the kernel's own poll
// would. Not locked: its caller holds the double's mutex.
#pragma once

#include <functional>
#include <map>
#include <string>

namespace cdrom_double {

class Uevents {
  public:
    // A uevent socket of `type` (SOCK_NONBLOCK and SOCK_CLOEXEC are kept); -1 with errno.
    int open(int type);
    bool isSocket(int fd) const { return peers.count(fd) > 0; }
    bool anyOpen() const { return !peers.empty(); }
    void closed(int fd);
    // Sends a media-change uevent for the double's disk to every socket.
    void announce();
    // Starts the thread that calls `changed` whenever the control file is written or
    // replaced (once; nothing when there is no control file).
    void watch(const std::string& controlPath, std::function<void()> changed);
    // In a child after fork: the sockets and the watching thread are the parent's.
    void forgetAfterFork();

  private:
    std::map<int, int> peers;  // the program's end, ours
    int inotify = -1;
    unsigned sequence = 0;
};

}  // namespace cdrom_double
