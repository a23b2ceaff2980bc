// The Linux CD-ROM ioctls (<linux/cdrom.h>) and SG_IO, answered from the double's drive as the
// kernel's cdrom and sr drivers answer them.
#pragma once

#include <string>

#include "drive.h"

namespace cdrom_double {

struct IoctlResult {
    int value = 0;  // the ioctl's return value when it succeeds
    int error = 0;  // errno, 0 on success
    std::string logLine;
    long delayMs = 0;  // how long the drive takes: the caller waits so long, unlocked
};

IoctlResult driveIoctl(Drive& drive, unsigned long request, void* arg);

}  // namespace cdrom_double
