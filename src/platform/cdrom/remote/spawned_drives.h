// The drive processes this process started. Each is spawned at once into a session of its
// own (no fork of ours, no second fork of its own), so the terminal's hang-up and ^C never
// reach it; it stays our child until it ends, and is reaped here so that no zombie lingers.
// One that outlives this process is adopted as any orphan is, and plays on.
#pragma once

#include "platform/internal.h"

#include <sys/types.h>
#include <string>
#include <vector>

namespace tondel::platform {

// What a drive's process starts with: descriptors 0-2 on `null` and the log (or `null`
// again when `log` is -1), 3 the ready pipe's write end when `ready` >= 0, nothing else open,
// "/" as its folder, no signal blocked and SIGPIPE as by default.
struct DriveSpawn {
    std::vector<std::string> argv;  // argv[0] the program's path
    std::vector<std::string> environment;
    int null = -1;
    int log = -1;
    int ready = -1;
};

class SpawnedDrives {
  public:
    SpawnedDrives() = default;
    ~SpawnedDrives();
    SpawnedDrives(const SpawnedDrives&) = delete;
    SpawnedDrives& operator=(const SpawnedDrives&) = delete;

    // Starts one; 0, or the error number of why it could not be started.
    int spawn(const DriveSpawn& spawn);
    // Reaps every one that has ended, without waiting for the others.
    void reapEnded();
    // Readable once the first one not yet reaped has ended; -1 when there is none (or the
    // kernel gives no process descriptors: then they are reaped only as the link changes).
    int endedDescriptor() const;

  private:
    struct Child {
        pid_t pid = -1;
        int pidfd = -1;  // a process descriptor, readable once it has ended
    };
    std::vector<Child> children_;
};

}  // namespace tondel::platform
