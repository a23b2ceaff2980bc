// The CD set-up of a hardware drive (--cdrom DEVICE or auto): the device, the drive that
// plays it (digitally through our sound, or by itself), its front panel and the CD
// extension. The drive's process holds it; tests build it in their own process.
#pragma once

#include "platform/internal.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/cdrom/cdrom.h"
#include "platform/cdrom/play_mode.h"
#include "platform/result.h"

namespace tondel::platform {

struct HardwareSettings {
    std::string device;  // the node's path
    PlayMode play = PlayMode::Digital;
    ReadMode read = ReadMode::Plain;
    std::function<std::int64_t()> clockMs;
};

// Whether this build reaches hardware drives (it needs libcdio).
bool hardwareDrivesBuiltIn();

// The set-up, or the one line why the device cannot be used.
Result<std::unique_ptr<Cdrom>> makeHardwareCdrom(const HardwareSettings& settings);

// How a hardware drive plays, in the options' words: "--play analog" or "--play digital
// --read plain|paranoia".
std::string playingWords(PlayMode play, ReadMode read);

// The drive's analog volume (0-255) for the mixer's master and CD levels (0-15) of a side.
std::uint8_t driveVolume(int masterLevel, int cdLevel);

}  // namespace tondel::platform
