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
// Both door bits are set for the loose state, open or unlocked, so CDDVSTATUS inverts them:
// parameters of 0 mean closed and locked.
constexpr std::uint32_t kDoorOpen = 0x0001;
constexpr std::uint32_t kDoorUnlocked = 0x0002;
constexpr std::uint8_t kDataTrackBit = 0x40;
constexpr std::uint16_t kPausedBit = 0x0001;
constexpr int kDiscTimeSelector = TimeDisc;

// Packed decimal, one digit in each half byte: 0x12 gives 1 * 10 + 2 = 12.
int bcdToInt(std::uint8_t value) {
    return (value >> 4) * 10 + (value & 0x0F);
}

// One IOCTL input request with a fresh header; the status word comes back in `status`.
bool ioctlIn(DriveState& drive, ControlBlock& block, std::uint16_t& status) {
    RequestHeader header = newRequest(CmdIoctlInput);
    const bool accepted = SendDeviceRequest(drive, header, &block);
    // Copied out even on refusal, because SendDeviceRequest reads the status word back before it
    // tests the error bit.
    status = statusWord(header);
    return accepted;
}

bool ioctlIn(DriveState& drive, ControlBlock& block) {
    std::uint16_t status = 0;
    return ioctlIn(drive, block, status);
}

}  // namespace

// On failure the flags keep their previous values and only lastError changes.
bool CDDVSTATUS(DriveState& drive) {
    PROC();
    ControlBlock block = newBlock(IoDeviceStatus, 5);
    std::uint16_t status = 0;
    if (!ioctlIn(drive, block, status)) return false;
    const std::uint32_t parameters = dwordAt(block.bytes, 1);
    // Busy comes from the request header's status word, the door flags from the block's
    // parameters.
    drive.busy = (status & kBusyBit) != 0;
    drive.doorLocked = (parameters & kDoorUnlocked) == 0;
    drive.doorClosed = (parameters & kDoorOpen) == 0;
    return true;
}

// False has two causes: a failed request, with its code in lastError, or a lone data track, marked
// by StDataDisc in the state. In both cases disc stays unchanged.
bool CDDKINFO(DriveState& drive, DiscInfo& disc, PlayerState& state) {
    PROC();
    ControlBlock block = newBlock(IoDiskInfo, 7);
    if (!ioctlIn(drive, block)) return false;
    const int lowest = block.bytes[1];
    const int highest = block.bytes[2];
    // A single track is refused only when it is data: a one-track audio disc plays.
    if (lowest == highest) {
        TrackEntry only;
        if (!CDTKINFO(drive, lowest, only)) return false;
        if (only.dataTrack) {
            state.status = StDataDisc;
            return false;
        }
    }
    disc.firstTrack = lowest;
    disc.lastTrack = highest;
    disc.leadOut = dwordAt(block.bytes, 3);
    return true;
}

// Fills start and dataTrack only; entry.length is left as the caller had it.
bool CDTKINFO(DriveState& drive, int track, TrackEntry& entry) {
    PROC();
    ControlBlock block = newBlock(IoTrackInfo, 7);
    // The track number is input to the driver, so it must be in the block before the request
    // copies it out.
    block.bytes[1] = static_cast<std::uint8_t>(track & 0xFF);
    if (!ioctlIn(drive, block)) return false;
    entry.start = dwordAt(block.bytes, 2);
    entry.dataTrack = (block.bytes[6] & kDataTrackBit) != 0;
    return true;
}

bool CDAUQINFO(DriveState& drive, DiscInfo& disc, int timeSelector) {
    PROC();
    ControlBlock block = newBlock(IoQChannel, 11);
    if (!ioctlIn(drive, block)) return false;
    // Only the track number is decoded from packed decimal; the index and the times are taken as
    // plain binary.
    disc.currentTrack = bcdToInt(block.bytes[2]);
    disc.trackIndex = block.bytes[3];
    // Bytes 4-6 hold the time within the track and 8-10 the time on the disc; any selector other
    // than TimeDisc reads the track time.
    const std::size_t time = timeSelector == kDiscTimeSelector ? 8 : 4;
    disc.minutes = block.bytes[time];
    disc.seconds = block.bytes[time + 1];
    disc.frames = block.bytes[time + 2];
    return true;
}

bool CDAUSTATUS(DriveState& drive) {
    PROC();
    ControlBlock block = newBlock(IoAudioStatus, 11);
    if (!ioctlIn(drive, block)) return false;
    const std::uint16_t word = wordAt(block.bytes, 1);
    drive.paused = (word & kPausedBit) != 0;
    return true;
}

}  // namespace tondel
