// The drive socket's folder: its path and the checks that keep other users out of it.
#include "platform/drive_protocol/socket_place.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tondel::platform {
namespace {

std::string withFile(const std::string& folder, const char* name) {
    return folder + "/" + name;
}

// The permission bits as chmod spells them, the special ones included: "1777".
std::string octalMode(mode_t mode) {
    // The mask leaves at most four octal digits, so the text and its NUL fit. The leading zero is
    // kept: 0755 prints as "0755".
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

}  // namespace

// Only builds names and touches no file. With /run/user/1000 the socket is
// /run/user/1000/tondel/drive.sock; without a usable directory, user 1000 gets
// /tmp/tondel-1000/drive.sock.
SocketPlace socketPlace(const char* runtimeDir, uid_t uid) {
    SocketPlace place;
    // The XDG rules have a relative path ignored as if it were unset.
    if (runtimeDir != nullptr && runtimeDir[0] == '/') {
        place.folder = std::string(runtimeDir) + "/tondel";
    } else {
        place.folder = "/tmp/tondel-" + std::to_string(uid);
    }
    place.socket = withFile(place.folder, "drive.sock");
    place.lock = withFile(place.folder, "drive.lock");
    place.log = withFile(place.folder, "drive.log");
    return place;
}

SocketPlace socketPlace() {
    return socketPlace(std::getenv("XDG_RUNTIME_DIR"), ::getuid());
}

Done prepareSocketFolder(const SocketPlace& place, uid_t uid) {
    // Tested before mkdir, so a path that could never be bound leaves no folder behind. An equal
    // size fails too, as the NUL needs a byte.
    if (place.socket.size() >= sizeof(sockaddr_un{}.sun_path)) {
        return Failure{"the drive's socket path is too long for a Unix socket (" +
                       std::to_string(place.socket.size()) + " bytes, at most " +
                       std::to_string(sizeof(sockaddr_un{}.sun_path) - 1) + "): " + place.socket};
    }
    // Trying to make the folder first leaves no gap between a check and its creation. EEXIST says
    // only that something has the name, which the checks below then examine. The parent must
    // exist, since mkdir makes one level.
    if (::mkdir(place.folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return Failure{"cannot make " + place.folder + ": " + std::strerror(errno)};
    }
    struct stat info {};
    // lstat describes a link itself; stat would follow it, and the symbolic link test could never
    // succeed.
    if (::lstat(place.folder.c_str(), &info) != 0) {
        return Failure{"cannot check " + place.folder + ": " + std::strerror(errno)};
    }
    if (S_ISLNK(info.st_mode)) return Failure{place.folder + " is a symbolic link"};
    if (!S_ISDIR(info.st_mode)) return Failure{place.folder + " is not a folder"};
    if (info.st_uid != uid) return Failure{place.folder + " belongs to another user"};
    // Any group or other bit is enough: 0750 & 077 leaves 050. An existing folder's mode is
    // reported, not corrected.
    if ((info.st_mode & 077) != 0) {
        return Failure{place.folder + " is open to other users (mode " + octalMode(info.st_mode) +
                       ", wanted 0700)"};
    }
    return {};
}

}  // namespace tondel::platform
