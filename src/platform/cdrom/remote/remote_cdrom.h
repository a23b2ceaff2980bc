// The CD set-up whose drive is the drive's own process: the CD extension over a
// RemoteDrive, the mixer chip's ports forwarded, and the notes for the user at exit.
#pragma once

#include "platform/internal.h"

#include <memory>
#include <string>

#include "platform/cdrom/cdrom.h"

namespace tondel::platform {

// Connects to the running drive, or starts one with the settings' disc and sound output;
// nullptr with a one-line reason when no drive can be reached.
std::unique_ptr<Cdrom> makeDriveProcessCdrom(const CdromSettings& settings, std::string& error);

// The same for a hardware drive (the settings' device: auto or a path): a drive this player
// starts serves that device; a running drive must serve it already. nullptr with the one
// line the drive (or the device) gives for why not.
// With the settings' awaitLater, both return once a drive is starting, and what is said
// here of a drive that cannot be reached or cannot serve comes from awaitDrive() instead.
std::unique_ptr<Cdrom> makeHardwareDriveCdrom(const CdromSettings& settings, std::string& error);

}  // namespace tondel::platform
