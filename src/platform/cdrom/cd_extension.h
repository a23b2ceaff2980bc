// The CD extension on the multiplex interrupt 2Fh, functions 1500h (installation check),
// 150Bh (drive check) and 1510h (send device request), following the MSCDEX interface and
// the CD-ROM device driver request formats. Requests are decoded byte by byte from the
// machine's conventional memory and answered there; whatever the bytes say, every access
// goes through the memory's bounds-checked reads and writes.
#pragma once

#include "platform/internal.h"

#include <cstdint>

#include "platform/cdrom/drive.h"
#include "platform/machine/machine_state.h"

namespace tondel::platform {

class CdExtension final : public InterruptHandler {
  public:
    static constexpr std::uint16_t kDriveE = 4;

    // drive nullptr: the extension's drive letter is no CD-ROM drive.
    CdExtension(Drive* drive, std::uint16_t driveNumber = kDriveE)
        : drive_(drive), driveNumber_(driveNumber) {}

    void interrupt(RegisterBlock& registers, Machine& machine) override;

  private:
    void deviceRequest(RegisterBlock& registers, ConventionalMemory& memory);

    Drive* drive_;
    std::uint16_t driveNumber_;
};

}  // namespace tondel::platform
