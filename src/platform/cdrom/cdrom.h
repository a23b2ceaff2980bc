// What the machine has behind interrupt 2Fh: the CD extension and the drive it serves.
#pragma once

#include "platform/internal.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/machine/machine_state.h"

namespace tondel::platform {

class VirtualDrive;

enum class CdromSource {
    Virtual,  // the extension with the virtual drive on E:
    None,     // no extension installed: "No MscDex"
    NoDrive,  // the extension's first drive letter is no CD-ROM drive: "No CD-ROM"
};

class Cdrom {
  public:
    virtual ~Cdrom() = default;
    // Makes the CD set-up; disc is a built-in disc name or "empty". On a bad disc name it
    // returns nullptr and a one-line message in error. clockMs is a monotonic clock.
    static std::unique_ptr<Cdrom> create(CdromSource source, const std::string& disc,
                                         std::function<std::int64_t()> clockMs, std::string& error);
    // The handler to install on interrupt 2Fh; nullptr for CdromSource::None.
    virtual InterruptHandler* extension() = 0;
    // The virtual drive, for tests and the front panel; nullptr when there is none.
    virtual VirtualDrive* virtualDrive() = 0;
};

}  // namespace tondel::platform
