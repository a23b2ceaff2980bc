// Where the drive's process listens: $XDG_RUNTIME_DIR/tondel/drive.sock, else
// /tmp/tondel-$UID/drive.sock, in a folder that only its owner may enter. The folder is
// made if missing and checked before use, by the drive and by the player alike.
#pragma once

#include "platform/internal.h"

#include <string>

#include <sys/types.h>

#include "platform/result.h"

namespace tondel::platform {

struct SocketPlace {
    std::string folder;
    std::string socket;  // the drive's socket in the folder
    std::string lock;    // the lock file the one running drive holds
    std::string log;     // where a drive started by a player writes its messages
};

// The place for the user `uid`; `runtimeDir` is $XDG_RUNTIME_DIR (nullptr, empty or a
// relative path: unset).
SocketPlace socketPlace(const char* runtimeDir, uid_t uid);
// The place for this process's user and environment.
SocketPlace socketPlace();

// The environment variable that names, to a drive a player starts, the descriptor it closes
// once it listens: the player waits for that rather than trying to connect again and again.
inline constexpr const char* kReadyFdVariable = "TONDEL_DRIVE_READY_FD";

// Makes the folder (0700) when it is missing and checks it with lstat: a folder, not a
// symbolic link, owned by `uid`, with no access for group or others; and that the socket's
// path fits a Unix socket address. A one-line reason otherwise.
Done prepareSocketFolder(const SocketPlace& place, uid_t uid);

}  // namespace tondel::platform
