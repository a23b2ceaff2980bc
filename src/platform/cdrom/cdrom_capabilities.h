// What a CD set-up may have beyond its core (cdrom.h): each a small interface that only a
// back end with the thing offers. The set-up hands one out through its query, nullptr when
// it has none, so a caller asks for it where it would use it and skips what is not there.
#pragma once

#include "platform/internal.h"

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine/machine_state.h"
#include "platform/result.h"

namespace tondel::platform {

// The mixer chip is held where the drive is, in the drive's process, so that its levels
// outlast the player: the machine forwards the chip's ports rather than having a chip.
class ForwardedMixer {
  public:
    virtual ~ForwardedMixer() = default;
    // The chip's two ports at basePort + 4; the same device on every call.
    virtual PortDevice& ports(std::uint16_t basePort) = 0;
};

// Lines for the user once the terminal is given back: that the drive plays on, say.
class ExitNotes {
  public:
    virtual ~ExitNotes() = default;
    virtual std::vector<std::string> notes() = 0;
};

// The output volume of a drive that plays by itself (0-255 a side); a drive whose sound we
// play is heard at the mixer chip's levels instead.
class DriveVolume {
  public:
    virtual ~DriveVolume() = default;
    virtual void set(std::uint8_t left, std::uint8_t right) = 0;
};

// A drive whose device can change by hand (a tray pushed, a disc swapped), which must be
// looked at for a change nobody asked for. The drive's process looks while players are
// connected and tells them of a change, so that they need not ask.
class MediaWatch {
  public:
    virtual ~MediaWatch() = default;
    // How often the device is looked at; always more than 0.
    virtual std::int64_t watchEveryMs() = 0;
    // A descriptor that turns readable when the kernel may have announced a change of the
    // drive's medium (media_events.h); -1: the kernel announces nothing for this drive.
    virtual int mediaEventsDescriptor() = 0;
    // Reads what the kernel announced; true when the drive is to be looked at now, and the
    // drive's next look then asks the device itself rather than its last look's answers.
    virtual bool takeMediaEvents() = 0;
};

// A drive in a process of its own, which may still be starting (CdromSettings::awaitLater)
// and is checked, once it answers, against what the player asked of it.
class AwaitedDrive {
  public:
    virtual ~AwaitedDrive() = default;
    // Waits for the drive; the one line why it cannot serve.
    virtual Done await() = 0;
};

}  // namespace tondel::platform
