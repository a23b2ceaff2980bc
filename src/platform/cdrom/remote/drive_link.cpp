// The player's side of the drive socket, and the start of a drive (spawned_drives.h): its
// descriptors 0-2 on /dev/null and the drive's log, 3 the write end of a pipe the drive
// closes once it listens (kReadyFdVariable).
#include "platform/cdrom/remote/drive_link.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "platform/drive_protocol/packet_socket.h"
#include "platform/drive_protocol/socket_place.h"

namespace tondel::platform {
namespace {

// This process's environment for the drive's exec, naming descriptor 3 when it is the pipe.
std::vector<std::string> driveEnvironment(bool ready) {
    std::vector<std::string> environment;
    const std::string prefix = std::string(kReadyFdVariable) + "=";
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (!std::string_view(*entry).starts_with(prefix)) environment.emplace_back(*entry);
    }
    if (ready) environment.push_back(prefix + "3");
    return environment;
}

// Waits until nobody holds the pipe's write end: the drive listens, or has ended.
void waitForListening(int ready, std::int64_t limitMs) {
    pollfd watched{ready, POLLIN, 0};
    ::poll(&watched, 1, static_cast<int>(std::max<std::int64_t>(0, limitMs)));
}

using Deadline = std::chrono::steady_clock::time_point;

Deadline requestDeadline() {
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(kRequestTimeoutMs);
}

// Waits for `events` on the descriptor until the deadline; false when it passed first.
bool readyBy(int fd, short events, Deadline until) {
    for (;;) {
        const auto left = until - std::chrono::steady_clock::now();
        if (left <= std::chrono::nanoseconds::zero()) return false;
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        const timespec limit{static_cast<time_t>(ns / 1000000000),
                             static_cast<long>(ns % 1000000000)};
        pollfd watched{fd, events, 0};
        const int ready = ::ppoll(&watched, 1, &limit, nullptr);
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return false;
    }
}

// Whether the one drive's lock is free: a drive told off has let it go once it has ended.
bool lockFree(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return true;
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);  // the lock, if taken, goes with the descriptor
    return free;
}

}  // namespace

std::string programFolder() {
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return "";
    const std::string program(path, static_cast<std::size_t>(length));
    return program.substr(0, program.rfind('/'));
}

DriveLink::DriveLink(DriveLinkSettings settings) : settings_(std::move(settings)) {}

DriveLink::~DriveLink() {
    if (ready_ >= 0) ::close(ready_);
    if (folderWatch_ >= 0) ::close(folderWatch_);
    drop();
}

void DriveLink::drop() {
    if (fd_ >= 0) {
        ::close(fd_);
        ++connections_;
    }
    fd_ = -1;
    ++changes_;
    drives_.reapEnded();
}

DriveLink::Met DriveLink::connectNow(Deadline until) {
    fd_ = connectSocket(settings_.place.socket);
    ++changes_;
    if (fd_ < 0) return Met::Absent;
    startedAtMs_.reset();
    ++connections_;
    driveMediaChanges_ = 0;
    if (settings_.anyVersion) return Met::Drive;
    const int saved = errno;
    const Met met = greet(until);
    errno = saved;
    return met;
}

// The first exchange. A drive from before versions drops the connection on a kind it does
// not know: it is asked again, in the requests every build has, whether it plays.
DriveLink::Met DriveLink::greet(Deadline until) {
    otherVersion_.reset();
    const std::optional<Message> hello =
        exchange(makeMessage(MessageKind::Hello, {kProtocolVersion}), until);
    if (hello && hello->words[0] == 1 && hello->wordCount >= kReplyHead + 2 &&
        hello->words[2] == kProtocolVersion) {
        driveInUse_ = hello->words[3] != 0;
        if (const auto moments = readMoments(*hello, MessageKind::Hello)) {
            driveMediaChanges_ = moments->mediaChanges;
        }
        return Met::Drive;
    }
    if (hello) {
        const bool inUse = hello->wordCount >= kReplyHead + 2 && hello->words[3] != 0;
        otherVersion_ = OtherVersion{hello->words[2], inUse || hello->words[1] != 0};
        drop();
        return Met::OtherVersion;
    }
    if (std::chrono::steady_clock::now() >= until) return Met::Silent;
    fd_ = connectSocket(settings_.place.socket);
    if (fd_ < 0) return Met::Absent;
    ++connections_;
    const std::optional<Message> status = exchange(makeMessage(MessageKind::DeviceStatus), until);
    const std::optional<Message> audio = exchange(makeMessage(MessageKind::AudioStatus), until);
    drop();
    if (!status) return Met::Silent;
    const bool paused = audio && audio->words[0] == 0 && audio->wordCount > 2 && audio->words[2];
    otherVersion_ = OtherVersion{std::nullopt, status->words[1] != 0 || paused};
    return Met::OtherVersion;
}

std::string DriveLink::otherVersionLine() const {
    const std::string ours = std::to_string(kProtocolVersion);
    const std::string theirs = otherVersion_ && otherVersion_->version
                                   ? "protocol " + std::to_string(*otherVersion_->version)
                                   : "an older protocol";
    return "the running tondel-drive is of another version (it speaks " + theirs +
           ", this program " + ours + ")";
}

// Once the drive has gone (its socket and its lock let go), ours is started in its place.
Done DriveLink::replaceDrive() {
    if (fd_ >= 0) drop();
    const int fd = connectSocket(settings_.place.socket);
    if (fd >= 0) {
        sendMessage(fd, makeMessage(MessageKind::Off));
        receiveMessage(fd, true);
        ::close(fd);
    }
    const std::int64_t until = settings_.clockMs() + kStartWaitMs;
    for (;;) {
        const int probe = connectSocket(settings_.place.socket);
        if (probe >= 0) ::close(probe);
        if (probe < 0 && lockFree(settings_.place.lock)) break;
        if (settings_.clockMs() >= until) {
            return Failure{"the running tondel-drive did not end when told off"};
        }
        ::usleep(static_cast<useconds_t>(kConnectRetryMs * 1000));
    }
    if (Done started = startDrive(true); !started) return started;
    return awaitDrive();
}

Done DriveLink::startDrive(bool awaited) {
    const std::string program =
        settings_.program.empty() ? programFolder() + "/tondel-drive" : settings_.program;
    DriveSpawn spawn;
    spawn.argv = {program, "serve"};
    spawn.argv.insert(spawn.argv.end(), settings_.serveArguments.begin(),
                      settings_.serveArguments.end());
    int ready[2] = {-1, -1};
    if (awaited && ::pipe2(ready, O_CLOEXEC) != 0) ready[0] = ready[1] = -1;
    spawn.environment = driveEnvironment(ready[1] >= 0);
    spawn.ready = ready[1];
    spawn.null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    const int nullError = errno;
    spawn.log = ::open(settings_.place.log.c_str(),
                       O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    const int spawnError = spawn.null < 0 ? nullError : drives_.spawn(spawn);
    for (int fd : {spawn.log, spawn.null, spawn.ready}) {
        if (fd >= 0) ::close(fd);
    }
    if (spawnError != 0) {
        if (ready[0] >= 0) ::close(ready[0]);
        return Failure{std::string("cannot start tondel-drive: ") + std::strerror(spawnError)};
    }
    ready_ = ready[0];
    awaiting_ = awaited;
    startedAtMs_ = settings_.clockMs();
    startedDrive_ = true;
    return {};
}

Done DriveLink::open() {
    if (Done connected = connectOrStart(); !connected) return connected;
    return awaitDrive();
}

Done DriveLink::connectOrStart() {
    if (Done folder = prepareSocketFolder(settings_.place, ::getuid()); !folder) return folder;
    lastAttemptMs_ = settings_.clockMs();  // a drive that did not answer is tried again later
    const Met met = connectNow(requestDeadline());
    if (met == Met::Drive || met == Met::Silent) return {};  // silent: not ready, for now
    if (met == Met::OtherVersion) {
        if (otherVersion_->inUse) {
            return Failure{otherVersionLine() + " and plays: tondel-drive off ends it"};
        }
        if (!settings_.startDrive) {
            return Failure{otherVersionLine() + ": tondel-drive off ends it"};
        }
        return replaceDrive();
    }
    if (errno != ENOENT && errno != ECONNREFUSED) {
        return Failure{"cannot reach the drive at " + settings_.place.socket + ": " +
                       std::strerror(errno)};
    }
    if (!settings_.startDrive) {
        return Failure{"no drive is running"};
    }
    return startDrive(true);
}

Done DriveLink::awaitDrive() {
    if (!awaiting_) return {};
    awaiting_ = false;
    if (ready_ >= 0) {
        waitForListening(ready_, kStartWaitMs);
        ::close(ready_);
        ready_ = -1;
    }
    drives_.reapEnded();  // one that met another drive starting at once has ended by now
    // Listening now, unless it met another drive that starts too, or could not start.
    const std::int64_t until = settings_.clockMs() + kStartWaitMs;
    while (settings_.clockMs() < until) {
        const Met met = connectNow(requestDeadline());
        if (met == Met::Drive) return {};
        if (met == Met::OtherVersion) {  // started at once beside ours, and ours gave way
            return Failure{otherVersionLine() + ": tondel-drive off ends it"};
        }
        ::usleep(static_cast<useconds_t>(kStartRetryMs * 1000));
    }
    return Failure{"tondel-drive did not answer within 2 s (see " + settings_.place.log + ")"};
}

// Within the request's deadline: a drive just started is tried every 20 ms for up to 2 s;
// otherwise a connection is tried at most once a second, and a drive that is not there is
// started. After "off", only a socket someone else's drive made is tried, as often.
void DriveLink::reconnect(Deadline until) {
    const std::int64_t now = settings_.clockMs();
    if (startedAtMs_ && now - *startedAtMs_ < kStartWaitMs) {
        if (lastAttemptMs_ && now - *lastAttemptMs_ < kConnectRetryMs) return;
        lastAttemptMs_ = now;
        connectNow(until);
        return;
    }
    if (lastAttemptMs_ && now - *lastAttemptMs_ < kReconnectMs) return;
    lastAttemptMs_ = now;
    drives_.reapEnded();
    // These tries run behind a player's requests, once a second: a folder that is wrong or
    // a drive that cannot start leaves the drive not answering, which the player shows; the
    // words why were given when the link was first opened.
    if (!prepareSocketFolder(settings_.place, ::getuid())) return;
    if (driveLeft_ && ::access(settings_.place.socket.c_str(), F_OK) != 0) return;
    const Met met = connectNow(until);
    if (met == Met::Drive) {
        driveLeft_ = false;
        return;
    }
    if (met == Met::Absent && (errno == ENOENT || errno == ECONNREFUSED) && !driveLeft_ &&
        settings_.startDrive) {
        static_cast<void>(startDrive(false));  // not answering, as above
    }
}

// A watch on the socket's folder, for the waits to wake when a drive makes its socket there.
void DriveLink::watchFolder() {
    if (folderWatch_ >= 0) return;
    folderWatch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (folderWatch_ < 0) return;
    if (::inotify_add_watch(folderWatch_, settings_.place.folder.c_str(), IN_CREATE) < 0) {
        ::close(folderWatch_);
        folderWatch_ = -1;
    }
}

int DriveLink::unconnectedDescriptor() const {
    if (fd_ >= 0) return -1;
    const int ended = drives_.endedDescriptor();
    if (ended >= 0) return ended;
    return driveLeft_ ? folderWatch_ : -1;
}

void DriveLink::takeUnconnected() {
    drives_.reapEnded();
    if (folderWatch_ < 0) return;
    alignas(inotify_event) char events[4096];
    while (::read(folderWatch_, events, sizeof events) > 0) {
    }
}

// Unasked messages are kept to the keys a screen of keys can use: a press beyond what the
// player takes in before its next look is no key a person pressed.
bool DriveLink::notice(const Message& message) {
    constexpr std::size_t kMostPresses = 64;
    if (message.kind == MessageKind::Press) {
        const std::int64_t key = message.words[0];
        if (key > 0 && key < 128 && presses_.size() < kMostPresses)
            presses_.push_back(static_cast<char>(key));
        return false;
    }
    ++changes_;
    if (message.kind == MessageKind::Leaving) {
        driveLeft_ = true;
        drop();
        watchFolder();
    }
    return message.kind == MessageKind::Changed || message.kind == MessageKind::Leaving;
}

bool DriveLink::takeNotices() {
    bool changed = false;
    while (fd_ >= 0) {
        const Receipt receipt = receiveMessage(fd_, false);
        if (receipt.what == Received::TimedOut) break;
        if (receipt.what != Received::Message || receipt.message.kind == MessageKind::Reply) {
            drop();  // gone, or a reply nobody asked for: the connection is out of step
            return true;
        }
        changed = notice(receipt.message) || changed;
    }
    return changed;
}

std::optional<Message> DriveLink::request(const Message& message) {
    // A drive that does not come up reads as not answering: the request has no reply.
    if (awaiting_) static_cast<void>(awaitDrive());
    // One deadline for the whole request: a connection made anew, its greeting, the notices
    // that come before the reply.
    const Deadline until = requestDeadline();
    if (fd_ < 0) reconnect(until);
    if (fd_ < 0) return std::nullopt;
    takeNotices();
    if (changesDrive(message.kind)) ++changes_;
    const std::int64_t askedMs = settings_.clockMs();
    std::optional<Message> reply = exchange(message, until);
    if (reply) hold(*reply, message.kind, askedMs);
    return reply;
}

// Sends the message and waits for its reply, taking the notices that come before it; the
// connection is dropped when the reply has not come by the deadline.
std::optional<Message> DriveLink::exchange(const Message& message, Deadline until) {
    if (fd_ < 0) return std::nullopt;
    if (!readyBy(fd_, POLLOUT, until) || !sendMessage(fd_, message)) {
        drop();
        return std::nullopt;
    }
    while (readyBy(fd_, POLLIN, until)) {
        Receipt receipt = receiveMessage(fd_, false);
        if (receipt.what == Received::TimedOut) continue;
        if (receipt.what != Received::Message) break;
        if (receipt.message.kind == MessageKind::Reply) return std::move(receipt.message);
        notice(receipt.message);
        if (fd_ < 0) return std::nullopt;
    }
    drop();
    return std::nullopt;
}

void DriveLink::hold(const Message& reply, MessageKind request, std::int64_t askedMs) {
    const std::optional<DriveMoments> moments = readMoments(reply, request);
    held_ = moments ? std::optional<Held>(Held{*moments, askedMs}) : std::nullopt;
    heldChanges_ = changes_;
    if (moments) driveMediaChanges_ = moments->mediaChanges;
}

}  // namespace tondel::platform
