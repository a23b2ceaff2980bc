// posix_spawn with POSIX_SPAWN_SETSID: glibc clones without copying our memory and runs the
// file actions in the child, so the drive's exec follows at once and an exec that fails
// comes back as posix_spawn's error.
#include "platform/cdrom/remote/spawned_drives.h"

#include <algorithm>
#include <csignal>

#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tondel::platform {
namespace {

std::vector<char*> pointers(const std::vector<std::string>& words) {
    std::vector<char*> pointers;
    for (const std::string& word : words) pointers.push_back(const_cast<char*>(word.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

void addDescriptors(posix_spawn_file_actions_t& actions, const DriveSpawn& spawn) {
    const int output = spawn.log >= 0 ? spawn.log : spawn.null;
    posix_spawn_file_actions_adddup2(&actions, spawn.null, 0);
    posix_spawn_file_actions_adddup2(&actions, output, 1);
    posix_spawn_file_actions_adddup2(&actions, output, 2);
    if (spawn.ready >= 0) posix_spawn_file_actions_adddup2(&actions, spawn.ready, 3);
    posix_spawn_file_actions_addclosefrom_np(&actions, spawn.ready >= 0 ? 4 : 3);
    posix_spawn_file_actions_addchdir_np(&actions, "/");
}

void addSessionAndSignals(posix_spawnattr_t& attributes) {
    sigset_t none;
    sigemptyset(&none);
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &pipe);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

// Through syscall(): glibc 2.36's <sys/pidfd.h> declares pidfd_open without C linkage.
int processDescriptor(pid_t pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

// A child gone from the kernel's table (reaped, or never ours) counts as reaped too.
bool reaped(pid_t pid) {
    const pid_t result = ::waitpid(pid, nullptr, WNOHANG);
    return result == pid || result < 0;
}

}  // namespace

SpawnedDrives::~SpawnedDrives() {
    reapEnded();
    for (const Child& child : children_) {
        if (child.pidfd >= 0) ::close(child.pidfd);
    }
}

int SpawnedDrives::spawn(const DriveSpawn& spawn) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    addDescriptors(actions, spawn);
    addSessionAndSignals(attributes);
    const std::vector<char*> argv = pointers(spawn.argv);
    const std::vector<char*> envp = pointers(spawn.environment);
    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return error;
    children_.push_back({pid, processDescriptor(pid)});
    return 0;
}

void SpawnedDrives::reapEnded() {
    const auto ended = std::remove_if(children_.begin(), children_.end(), [](const Child& child) {
        if (!reaped(child.pid)) return false;
        if (child.pidfd >= 0) ::close(child.pidfd);
        return true;
    });
    children_.erase(ended, children_.end());
}

int SpawnedDrives::endedDescriptor() const {
    return children_.empty() ? -1 : children_.front().pidfd;
}

}  // namespace tondel::platform
