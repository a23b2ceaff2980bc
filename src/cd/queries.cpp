// The disc and drive queries, each one IOCTL input request: Device Status (code 6), Audio
// Disk Info (10), Audio Track Info (11), Audio Q-Channel Info (12), Audio Status Info (15).
#include "cd/cd.h"
#include "cd/little_endian.h"
#include "platform/trace.h"
#include "player/player.h"

namespace tondel {
namespace {

enum IoctlInputCode : std::uint8_t {
    IoDeviceStatus = 6,
    IoDiskInfo = 10,
    IoTrackInfo = 11,
    IoQChannel = 12,
    IoAudioStatus = 15,
};

constexpr std::uint16_t kBusyBit = 0x0200;
constexpr std::uint32_t kDoorOpen = 0x0001;
constexpr std::uint32_t kDoorUnlocked = 0x0002;
constexpr std::uint8_t kDataTrackBit = 0x40;
constexpr std::uint16_t kPausedBit = 0x0001;
constexpr int kDiscTimeSelector = TimeDisc;

int BCDTOINT(std::uint8_t value) {
    PROC();
    return (value >> 4) * 10 + (value & 0x0F);
}

// One IOCTL input request with a fresh header; the status word comes back in `status`.
bool IOCTLIN(DriveState& drive, ControlBlock& block, std::uint16_t& status) {
    PROC();
    RequestHeader header = NEWREQUEST(CmdIoctlInput);
    const bool accepted = SendDeviceRequest(drive, header, &block);
    status = STATUSWORD(header);
    return accepted;
}

bool IOCTLIN(DriveState& drive, ControlBlock& block) {
    PROC();
    std::uint16_t status = 0;
    return IOCTLIN(drive, block, status);
}

}  // namespace

bool CDDVSTATUS(DriveState& drive) {
    PROC();
    ControlBlock block = NEWBLOCK(IoDeviceStatus, 5);
    std::uint16_t status = 0;
    if (!IOCTLIN(drive, block, status)) return false;
    const std::uint32_t parameters = dwordAt(block.bytes, 1);
    drive.busy = (status & kBusyBit) != 0;
    drive.doorLocked = (parameters & kDoorUnlocked) == 0;
    drive.doorClosed = (parameters & kDoorOpen) == 0;
    return true;
}

bool CDDKINFO(DriveState& drive, DiscInfo& disc, PlayerState& state) {
    PROC();
    ControlBlock block = NEWBLOCK(IoDiskInfo, 7);
    if (!IOCTLIN(drive, block)) return false;
    const int lowest = block.bytes[1];
    const int highest = block.bytes[2];
    if (lowest == highest) {
        state.status = StDataDisc;
        return false;
    }
    disc.firstTrack = lowest;
    disc.lastTrack = highest;
    disc.leadOut = dwordAt(block.bytes, 3);
    return true;
}

bool CDTKINFO(DriveState& drive, int track, TrackEntry& entry) {
    PROC();
    ControlBlock block = NEWBLOCK(IoTrackInfo, 7);
    block.bytes[1] = static_cast<std::uint8_t>(track & 0xFF);
    if (!IOCTLIN(drive, block)) return false;
    entry.start = dwordAt(block.bytes, 2);
    entry.dataTrack = (block.bytes[6] & kDataTrackBit) != 0;
    return true;
}

bool CDAUQINFO(DriveState& drive, DiscInfo& disc, int timeSelector) {
    PROC();
    ControlBlock block = NEWBLOCK(IoQChannel, 11);
    if (!IOCTLIN(drive, block)) return false;
    disc.currentTrack = BCDTOINT(block.bytes[2]);
    disc.trackIndex = block.bytes[3];
    const std::size_t time = timeSelector == kDiscTimeSelector ? 8 : 4;
    disc.minutes = block.bytes[time];
    disc.seconds = block.bytes[time + 1];
    disc.frames = block.bytes[time + 2];
    return true;
}

bool CDAUSTATUS(DriveState& drive) {
    PROC();
    ControlBlock block = NEWBLOCK(IoAudioStatus, 11);
    if (!IOCTLIN(drive, block)) return false;
    const std::uint16_t word = wordAt(block.bytes, 1);
    drive.paused = (word & kPausedBit) != 0;
    return true;
}

}  // namespace tondel
