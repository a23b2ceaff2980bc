// The drive's process: one virtual drive with its mixer chip and sound output, served to
// players and to the drive's own command line over the drive socket. Only one runs at a
// time (it holds the lock file for its whole life); it ends when told "off", or after it has
// been stopped with no client for the idle time, and unlocks the door before it goes.
#pragma once

#include "platform/internal.h"

#include <cstdint>
#include <ostream>
#include <string>

#include <sys/types.h>

#include "platform/audio/output/sound_outputs.h"
#include "platform/cdrom/play_mode.h"
#include "platform/drive_protocol/socket_place.h"
#include "platform/lookup/disc_lookup.h"

namespace tondel::platform {

struct DriveServerSettings {
    SocketPlace place;
    std::string disc = "demo";          // a --disc value
    std::string cdrom;                  // a hardware drive's device path; empty: the virtual drive
    PlayMode play = PlayMode::Digital;  // analog: the hardware drive plays by itself
    ReadMode read = ReadMode::Plain;
    bool deemphasis = true;  // --deemphasis auto
    AudioSetting audio;
    std::int64_t idleExitMs = std::int64_t{10} * 60 * 1000;
    uid_t allowedUid = 0;   // the one user whose connections are served
    LookupSettings lookup;  // the title cache is read even with the look-up off
};

// The settings for this process's user and environment.
DriveServerSettings driveServerSettings();

inline constexpr int kServerDone = 0;            // off, idle, or a signal to end
inline constexpr int kServerFailed = 1;          // could not start; the reason is logged
inline constexpr int kServerAlreadyRunning = 3;  // another drive holds the lock

// Runs the drive until it ends; messages go to `log`, one line each. Returns the exit status.
int serveDrive(const DriveServerSettings& settings, std::ostream& log);

}  // namespace tondel::platform
