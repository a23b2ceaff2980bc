// The interposers: open, close, ioctl, the stat family and socket, bind and setsockopt of the
// C library, as loaded before it with LD_PRELOAD. A path whose target is the character device
// named by TONDEL_CDROM_DOUBLE_DEVICE (matched by st_rdev) is the drive: its opens are
// remembered, its ioctls answered by the double, and its stat says "block device 11:0" (a SCSI
// CD-ROM), as libcdio's cdda reader wants. The kernel's word on that disk is the double's too:
// its sysfs events files and the kobject uevent socket (uevents.h). Everything else goes
// straight to the C library.
#undef _FORTIFY_SOURCE
#include <fcntl.h>
#include <linux/netlink.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "control.h"
#include "drive.h"
#include "ioctls.h"
#include "log.h"
#include "real.h"
#include "uevents.h"

namespace cdrom_double {

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The disc of TONDEL_CDROM_DOUBLE_DISC: empty is the default disc, "none" no disc; with the
// text file of TONDEL_CDROM_DOUBLE_DISC_TEXT.
std::optional<Disc> initialDisc() {
    std::string layout = environment("TONDEL_CDROM_DOUBLE_DISC");
    if (layout == "none") return std::nullopt;
    if (layout.empty()) layout = defaultDiscLayout;
    std::optional<Disc> disc = parseDisc(layout, environment("TONDEL_CDROM_DOUBLE_DISC_TEXT"));
    if (!disc)
        std::fprintf(stderr, "cdrom double: bad TONDEL_CDROM_DOUBLE_DISC '%s'\n", layout.c_str());
    return disc;
}

struct Double {
    Double()
        : control(environment("TONDEL_CDROM_DOUBLE_CONTROL")),
          log(environment("TONDEL_CDROM_DOUBLE_LOG")) {
        const std::string device = environment("TONDEL_CDROM_DOUBLE_DEVICE");
        struct stat st {};
        if (!device.empty() && real().stat(device.c_str(), &st) == 0 && S_ISCHR(st.st_mode)) {
            active = true;
            rdev = st.st_rdev;
        } else if (!device.empty()) {
            std::fprintf(stderr, "cdrom double: %s is not a character device\n", device.c_str());
        }
        drive.changeDisc(initialDisc());
        drive.takeMediaChanged();
        // Beside the control file, every process of a test meets the same kernel lock.
        const std::string controlFile = environment("TONDEL_CDROM_DOUBLE_CONTROL");
        if (!controlFile.empty()) drive.keepLockIn(controlFile + ".lock");
    }

    // Under the mutex: the control file read again if it changed.
    void refresh() { control.refresh(drive, log); }
    bool cdrom() const { return !control.notCdrom; }
    bool isNode(const struct stat& st) const {
        return active && S_ISCHR(st.st_mode) && st.st_rdev == rdev;
    }

    std::mutex mutex;
    Drive drive;
    Control control;
    Log log;
    bool active = false;
    dev_t rdev = 0;
    std::set<int> fds;  // the open descriptors of the drive
    Uevents uevents;
    unsigned announcedChanges = 0;  // the drive's media changes the uevents have told of
};

// Made on first use and never destroyed: calls may come during the program's exit.
Double& theDouble();

// A fork while another thread holds the mutex would leave the child's copy locked for ever
// (and its next close() hung), so fork takes the mutex first.
void lockForFork() {
    theDouble().mutex.lock();
}
void unlockAfterFork() {
    theDouble().mutex.unlock();
}
void unlockInChild() {
    theDouble().uevents.forgetAfterFork();
    theDouble().mutex.unlock();
}

Double& theDouble() {
    static Double* instance = [] {
        auto* made = new Double();
        pthread_atfork(lockForFork, unlockAfterFork, unlockInChild);
        return made;
    }();
    return *instance;
}

// Keeps errno across the double's own work (logging may change it).
int failWith(int error) {
    errno = error;
    return -1;
}

std::string openFlagsText(int flags) {
    std::string text = (flags & O_ACCMODE) == O_RDONLY   ? "rdonly"
                       : (flags & O_ACCMODE) == O_WRONLY ? "wronly"
                                                         : "rdwr";
    if (flags & O_NONBLOCK) text += " nonblock";
    if (flags & O_EXCL) text += " excl";
    return text;
}

bool pathIsNode(int dirfd, const char* path) {
    Double& d = theDouble();
    struct stat st {};
    return d.active && path && real().fstatat(dirfd, path, &st, 0) == 0 && d.isNode(st);
}

int openNode(int dirfd, const char* path, int flags, mode_t mode) {
    Double& d = theDouble();
    std::lock_guard<std::mutex> lock(d.mutex);
    d.refresh();
    const std::string logLine = "OPEN " + openFlagsText(flags);
    if (d.control.openError != 0) {
        d.log.line(logLine + " -> " + strerrorname_np(d.control.openError));
        return failWith(d.control.openError);
    }
    if (!d.cdrom()) return real().openat(dirfd, path, flags, mode);
    if (!(flags & O_NONBLOCK)) {
        const int error = d.drive.openForData();
        if (error != 0) {
            d.log.line(logLine + " -> " + strerrorname_np(error));
            return failWith(error);
        }
    }
    const int fd = real().openat(dirfd, path, flags, mode);
    if (fd < 0) {
        const int error = errno;
        d.log.line(logLine + " -> " + strerrorname_np(error));
        return failWith(error);
    }
    d.fds.insert(fd);
    d.drive.opened((flags & O_NONBLOCK) == 0);
    d.log.line(logLine);
    return fd;
}

// The kernel's sysfs files on the double's disk (11:0): it reports media changes and eject
// requests, and polls for them as the control file's kernelpoll line says.
const char* const eventsPath = "/sys/dev/block/11:0/events";
const char* const pollPath = "/sys/dev/block/11:0/events_poll_msecs";

bool isSysfsFile(const char* path) {
    return path && (std::strcmp(path, eventsPath) == 0 || std::strcmp(path, pollPath) == 0);
}

// A file of its own holding what the kernel would show.
int openSysfsFile(const char* path) {
    Double& d = theDouble();
    std::string text = "media_change eject_request\n";
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        d.refresh();
        if (std::strcmp(path, pollPath) == 0) text = std::to_string(d.control.kernelPollMs) + "\n";
    }
    const int fd = memfd_create("cdrom-double-sysfs", MFD_CLOEXEC);
    if (fd < 0) return -1;
    if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) ||
        lseek(fd, 0, SEEK_SET) != 0) {
        real().close(fd);
        return failWith(EIO);
    }
    return fd;
}

int openAny(int dirfd, const char* path, int flags, mode_t mode) {
    if (pathIsNode(dirfd, path)) return openNode(dirfd, path, flags, mode);
    if (theDouble().active && isSysfsFile(path)) return openSysfsFile(path);
    return real().openat(dirfd, path, flags, mode);
}

mode_t modeArgument(int flags, va_list args) {
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE
               ? static_cast<mode_t>(va_arg(args, int))
               : 0;
}

int closeAny(int fd) {
    Double& d = theDouble();
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        if (d.fds.erase(fd) > 0) {
            d.drive.closed();
            d.log.line("CLOSE");
        }
        d.uevents.closed(fd);
    }
    return real().close(fd);
}

int ioctlAny(int fd, unsigned long request, void* arg) {
    Double& d = theDouble();
    std::unique_lock<std::mutex> lock(d.mutex);
    if (d.fds.count(fd) == 0) {
        lock.unlock();
        return real().ioctl(fd, request, arg);
    }
    d.refresh();
    if (!d.cdrom()) {
        char logLine[64];
        std::snprintf(logLine, sizeof logLine, "ioctl 0x%lx -> ENOTTY", request);
        d.log.line(logLine);
        return failWith(ENOTTY);
    }
    const IoctlResult result = driveIoctl(d.drive, request, arg);
    d.log.line(result.error == 0 ? result.logLine
                                 : result.logLine + " -> " + strerrorname_np(result.error));
    if (result.delayMs > 0) {  // a slow drive: other threads' requests are answered meanwhile
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(result.delayMs));
    }
    return result.error == 0 ? result.value : failWith(result.error);
}

// The control file changed: while a uevent socket is open, what it asks is applied now,
// and a change of medium is announced, as the kernel's poll would find it, unless the
// kernel does not poll.
void applyControlAndAnnounce() {
    Double& d = theDouble();
    std::lock_guard<std::mutex> lock(d.mutex);
    if (!d.uevents.anyOpen()) return;
    d.refresh();
    if (d.drive.mediaChanges() == d.announcedChanges) return;
    d.announcedChanges = d.drive.mediaChanges();
    if (d.control.kernelPollMs == 0 || !d.cdrom()) return;
    d.uevents.announce();
    d.log.line("UEVENT change");
}

bool isUeventSocket(int domain, int protocol) {
    return domain == AF_NETLINK && protocol == NETLINK_KOBJECT_UEVENT && theDouble().active;
}

// The kernel's uevent socket: the program's end of a socketpair whose other end the double
// writes to.
int openUeventSocket(int type) {
    Double& d = theDouble();
    std::lock_guard<std::mutex> lock(d.mutex);
    const int fd = d.uevents.open(type);
    if (fd < 0) return -1;
    d.announcedChanges = d.drive.mediaChanges();
    d.uevents.watch(environment("TONDEL_CDROM_DOUBLE_CONTROL"), applyControlAndAnnounce);
    d.log.line("UEVENT socket");
    return fd;
}

bool isOurUeventSocket(int fd) {
    Double& d = theDouble();
    std::lock_guard<std::mutex> lock(d.mutex);
    return d.uevents.isSocket(fd);
}

// What stat says of the node while it is a CD drive: a block device, SCSI CD-ROM 11:0.
bool disguise(struct stat& st) {
    Double& d = theDouble();
    if (!d.isNode(st)) return false;
    std::lock_guard<std::mutex> lock(d.mutex);
    d.refresh();
    if (!d.cdrom()) return false;
    st.st_mode = S_IFBLK | (st.st_mode & 07777);
    st.st_rdev = makedev(11, 0);
    return true;
}

int statResult(int rc, struct stat* st) {
    if (rc == 0 && st) disguise(*st);
    return rc;
}

int statxResult(int rc, struct statx* stx) {
    if (rc != 0 || !stx || !(stx->stx_mask & STATX_TYPE)) return rc;
    struct stat st {};
    st.st_mode = stx->stx_mode;
    st.st_rdev = makedev(stx->stx_rdev_major, stx->stx_rdev_minor);
    if (disguise(st)) {
        stx->stx_mode = static_cast<__u16>(st.st_mode);
        stx->stx_rdev_major = 11;
        stx->stx_rdev_minor = 0;
    }
    return rc;
}

}  // namespace

}  // namespace cdrom_double

using namespace cdrom_double;

extern "C" {

int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeArgument(flags, args);
    va_end(args);
    return openAny(AT_FDCWD, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeArgument(flags, args);
    va_end(args);
    return openAny(AT_FDCWD, path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeArgument(flags, args);
    va_end(args);
    return openAny(dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeArgument(flags, args);
    va_end(args);
    return openAny(dirfd, path, flags, mode);
}

// The fortified entry points a program built with _FORTIFY_SOURCE calls.
int __open_2(const char* path, int flags) {
    return openAny(AT_FDCWD, path, flags, 0);
}
int __open64_2(const char* path, int flags) {
    return openAny(AT_FDCWD, path, flags, 0);
}
int __openat_2(int dirfd, const char* path, int flags) {
    return openAny(dirfd, path, flags, 0);
}
int __openat64_2(int dirfd, const char* path, int flags) {
    return openAny(dirfd, path, flags, 0);
}

int close(int fd) {
    return closeAny(fd);
}

int ioctl(int fd, unsigned long request, ...) noexcept {
    va_list args;
    va_start(args, request);
    void* arg = va_arg(args, void*);
    va_end(args);
    return ioctlAny(fd, request, arg);
}

int socket(int domain, int type, int protocol) noexcept {
    if (isUeventSocket(domain, protocol)) return openUeventSocket(type);
    return real().socket(domain, type, protocol);
}

// Joining the kernel's multicast group, and the options a listener sets, need nothing here.
int bind(int fd, const struct sockaddr* address, socklen_t size) noexcept {
    if (isOurUeventSocket(fd)) return 0;
    return real().bind(fd, address, size);
}
int setsockopt(int fd, int level, int name, const void* value, socklen_t size) noexcept {
    if (isOurUeventSocket(fd)) return 0;
    return real().setsockopt(fd, level, name, value, size);
}

int stat(const char* path, struct stat* st) noexcept {
    return statResult(real().stat(path, st), st);
}
int lstat(const char* path, struct stat* st) noexcept {
    return statResult(real().lstat(path, st), st);
}
int fstat(int fd, struct stat* st) noexcept {
    return statResult(real().fstat(fd, st), st);
}
int fstatat(int dirfd, const char* path, struct stat* st, int flags) noexcept {
    return statResult(real().fstatat(dirfd, path, st, flags), st);
}

// On x86-64 struct stat64 is struct stat.
int stat64(const char* path, struct stat64* st) noexcept {
    return stat(path, reinterpret_cast<struct stat*>(st));
}
int lstat64(const char* path, struct stat64* st) noexcept {
    return lstat(path, reinterpret_cast<struct stat*>(st));
}
int fstat64(int fd, struct stat64* st) noexcept {
    return fstat(fd, reinterpret_cast<struct stat*>(st));
}
int fstatat64(int dirfd, const char* path, struct stat64* st, int flags) noexcept {
    return fstatat(dirfd, path, reinterpret_cast<struct stat*>(st), flags);
}

int statx(int dirfd, const char* path, int flags, unsigned int mask, struct statx* stx) noexcept {
    return statxResult(real().statx(dirfd, path, flags, mask, stx), stx);
}

// The stat entry points of programs built against glibc before 2.33.
int __xstat(int, const char* path, struct stat* st) {
    return stat(path, st);
}
int __xstat64(int, const char* path, struct stat* st) {
    return stat(path, st);
}
int __lxstat(int, const char* path, struct stat* st) {
    return lstat(path, st);
}
int __lxstat64(int, const char* path, struct stat* st) {
    return lstat(path, st);
}
int __fxstat(int, int fd, struct stat* st) {
    return fstat(fd, st);
}
int __fxstat64(int, int fd, struct stat* st) {
    return fstat(fd, st);
}
int __fxstatat(int, int dirfd, const char* path, struct stat* st, int flags) {
    return fstatat(dirfd, path, st, flags);
}
int __fxstatat64(int, int dirfd, const char* path, struct stat* st, int flags) {
    return fstatat(dirfd, path, st, flags);
}

}  // extern "C"
