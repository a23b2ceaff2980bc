// The CD set-up whose drive is the drive's own process: the CD extension over a
// RemoteDrive, the mixer chip's ports forwarded, and the notes for the user at exit.
#pragma once

#include "platform/internal.h"

#include <memory>
#include <string>

#include "platform/cdrom/cdrom.h"
#include "platform/result.h"

namespace tondel::platform {

// Connects to the running drive, or starts one with the settings' disc and sound output;
// the one line why not when no drive can be reached.
Result<std::unique_ptr<Cdrom>> makeDriveProcessCdrom(const CdromSettings& settings);

// The same for a hardware drive (the settings' device: auto or a path): a drive this player
// starts serves that device; a running drive must serve it already. A failure with the one
// line the drive (or the device) gives for why not.
// With the settings' awaitLater, both return once a drive is starting, and what is said
// here of a drive that cannot be reached or cannot serve comes from its AwaitedDrive instead.
Result<std::unique_ptr<Cdrom>> makeHardwareDriveCdrom(const CdromSettings& settings);

}  // namespace tondel::platform
