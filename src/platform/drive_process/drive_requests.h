// What the drive's process holds, and its answer to one request: the Drive interface for a
// player's CD extension, the mixer chip's ports, and the front panel's buttons.
#pragma once

#include "platform/internal.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/cdrom/disc.h"
#include "platform/cdrom/virtual_drive.h"
#include "platform/cdrom/virtual_drive_panel.h"
#include "platform/drive_process/message.h"
#include "platform/sound/mixer_chip.h"

namespace tondel::platform {

// The reply's first word for a request the drive answers with a device error; the second
// word of every reply says whether audio plays now (the busy bit of the status word), and
// every reply ends with the drive's moments (drive_moments.h).
struct DriveHolding {
    DriveHolding(std::function<std::int64_t()> clock, std::optional<Disc> disc)
        : clockMs(clock), drive(std::move(clock), std::move(disc)), panel(drive) {}

    std::function<std::int64_t()> clockMs;  // the drive's own clock

    VirtualDrive drive;
    VirtualDrivePanel panel;
    MixerChip mixer{0};     // ports as offsets from the card's base
    std::string soundNote;  // the sound output in use, or why there is none
};

struct Answer {
    Message reply;
    bool changed = false;  // the panel changed the drive: other clients are told
    bool off = false;      // the drive is to end
};

// The answer to a request that decoded; a message that is no request, or whose words are
// out of range, is answered with a general failure.
Answer answerRequest(DriveHolding& holding, const Message& request);

// One line a person can read: disc, tray, door, what plays where, the sound and the levels.
std::string statusLine(DriveHolding& holding);

}  // namespace tondel::platform
