// The CD extension on the multiplex interrupt 2Fh, functions 1500h (installation check),
// 150Bh (drive check) and 1510h (send device request), following the MSCDEX interface and
// the CD-ROM device driver request formats. Requests are decoded byte by byte from the
// machine's conventional memory and answered there; whatever the bytes say, every access
// goes through the memory's bounds-checked reads and writes.
#pragma once

#include "platform/internal.h"

#include <cstdint>
#include <optional>

#include "platform/cdrom/drive.h"
#include "platform/console/wakeups.h"
#include "platform/machine/machine_state.h"

namespace tondel::platform {

// It is also the play clock of the console's waits: frames of play counted from the
// position it last answered.
class CdExtension final : public InterruptHandler, public PlayClock {
  public:
    static constexpr std::uint16_t kDriveE = 4;

    // drive nullptr: the extension's drive letter is no CD-ROM drive.
    CdExtension(Drive* drive, std::uint16_t driveNumber = kDriveE)
        : drive_(drive), driveNumber_(driveNumber) {}
    ~CdExtension() override { uninstallPlayClock(this); }
    CdExtension(const CdExtension&) = delete;
    CdExtension& operator=(const CdExtension&) = delete;

    void interrupt(RegisterBlock& registers, Machine& machine) override;
    std::optional<std::int64_t> msUntilPlayed(std::int64_t frames) override;

  private:
    void deviceRequest(RegisterBlock& registers, ConventionalMemory& memory);

    Drive* drive_;
    std::uint16_t driveNumber_;
    // The drive's count of media changes when Device Status last answered.
    std::optional<std::uint64_t> shownMedia_;
    std::int64_t answeredFrame_ = 0;  // the position of the last Q-channel answer
};

}  // namespace tondel::platform
