// The player's side of the drive socket, and the start of a drive (spawned_drives.h): its
// descriptors 0-2 on /dev/null and the drive's log, 3 the write end of a pipe the drive
// closes once it listens (kReadyFdVariable).
#include "platform/drive_process/drive_link.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "platform/drive_process/drive_server.h"
#include "platform/drive_process/packet_socket.h"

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
    drop();
}

void DriveLink::drop() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    ++changes_;
    drives_.reapEnded();
}

bool DriveLink::connectNow() {
    fd_ = connectSocket(settings_.place.socket);
    if (fd_ >= 0) startedAtMs_.reset();
    ++changes_;
    return fd_ >= 0;
}

bool DriveLink::startDrive(std::string& error, bool awaited) {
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
        error = std::string("cannot start tondel-drive: ") + std::strerror(spawnError);
        return false;
    }
    ready_ = ready[0];
    awaiting_ = awaited;
    startedAtMs_ = settings_.clockMs();
    startedDrive_ = true;
    return true;
}

bool DriveLink::open(std::string& error) {
    return connectOrStart(error) && awaitDrive(error);
}

bool DriveLink::connectOrStart(std::string& error) {
    std::string folderError;
    if (!prepareSocketFolder(settings_.place, ::getuid(), folderError)) {
        error = folderError;
        return false;
    }
    if (connectNow()) return true;
    if (errno != ENOENT && errno != ECONNREFUSED) {
        error = "cannot reach the drive at " + settings_.place.socket + ": " + std::strerror(errno);
        return false;
    }
    if (!settings_.startDrive) {
        error = "no drive is running";
        return false;
    }
    return startDrive(error, true);
}

bool DriveLink::awaitDrive(std::string& error) {
    if (!awaiting_) return true;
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
        if (connectNow()) return true;
        ::usleep(static_cast<useconds_t>(kStartRetryMs * 1000));
    }
    error = "tondel-drive did not answer within 2 s (see " + settings_.place.log + ")";
    return false;
}

// Without blocking: a drive just started is tried every 20 ms for up to 2 s; otherwise a
// connection is tried at most once a second, and a drive that is not there is started.
void DriveLink::reconnect() {
    if (driveLeft_) return;
    const std::int64_t now = settings_.clockMs();
    if (startedAtMs_ && now - *startedAtMs_ < kStartWaitMs) {
        if (lastAttemptMs_ && now - *lastAttemptMs_ < kConnectRetryMs) return;
        lastAttemptMs_ = now;
        connectNow();
        return;
    }
    if (lastAttemptMs_ && now - *lastAttemptMs_ < kReconnectMs) return;
    lastAttemptMs_ = now;
    drives_.reapEnded();
    std::string error;
    if (!prepareSocketFolder(settings_.place, ::getuid(), error)) return;
    if (connectNow()) return;
    if ((errno == ENOENT || errno == ECONNREFUSED) && settings_.startDrive) {
        startDrive(error, false);
    }
}

bool DriveLink::notice(const Message& message) {
    ++changes_;
    if (message.kind == MessageKind::Leaving) {
        driveLeft_ = true;
        drop();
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
    if (awaiting_) {
        std::string unheard;  // a drive that does not come up reads as not answering
        awaitDrive(unheard);
    }
    if (fd_ < 0) reconnect();
    if (fd_ < 0) return std::nullopt;
    takeNotices();
    if (changesDrive(message.kind)) ++changes_;
    const std::int64_t askedMs = settings_.clockMs();
    if (fd_ < 0 || !sendMessage(fd_, message)) {
        drop();
        return std::nullopt;
    }
    for (;;) {
        Receipt receipt = receiveMessage(fd_, true);
        if (receipt.what != Received::Message) break;
        if (receipt.message.kind == MessageKind::Reply) {
            hold(receipt.message, message.kind, askedMs);
            return std::move(receipt.message);
        }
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
}

}  // namespace tondel::platform
