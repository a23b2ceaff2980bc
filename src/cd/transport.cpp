// The transport commands: play audio in Red Book addressing (command 84h), stop audio
// (85h), resume audio (88h), and the IOCTL output requests Eject Disk (code 0), Lock/Unlock
// Door (1) and Close Tray (5).
#include "cd/cd.h"
#include "cd/little_endian.h"
#include "platform/trace.h"

namespace tondel {
namespace {

enum IoctlOutputCode : std::uint8_t {
    IoEject = 0,
    IoLockDoor = 1,
    IoCloseTray = 5,
};

constexpr std::uint8_t kRedBookAddressing = 1;
constexpr std::size_t kOutputBlockSize = 2;

bool ioctlOut(DriveState& drive, std::uint8_t code, std::uint8_t argument) {
    ControlBlock block = newBlock(code, kOutputBlockSize);
    block.bytes[1] = argument;
    RequestHeader header = newRequest(CmdIoctlOutput);
    return SendDeviceRequest(drive, header, &block);
}

bool headerOnly(DriveState& drive, std::uint8_t command) {
    RequestHeader header = newRequest(command);
    return SendDeviceRequest(drive, header, nullptr);
}

}  // namespace

bool CDPLAY(DriveState& drive, RedBookAddress start, long count) {
    PROC();
    RequestHeader header = newRequest(CmdPlayAudio);
    header.bytes[13] = kRedBookAddressing;
    putDword(header.bytes, 14, start);
    // A negative count goes out as its 32-bit two's complement; the drive judges it.
    putDword(header.bytes, 18, static_cast<std::uint32_t>(count));
    header.size = kPlayRequestSize;
    return SendDeviceRequest(drive, header, nullptr);
}

bool CDSTOP(DriveState& drive) {
    PROC();
    return headerOnly(drive, CmdStopAudio);
}

bool CDRESUME(DriveState& drive) {
    PROC();
    return headerOnly(drive, CmdResumeAudio);
}

bool CDOPEN(DriveState& drive) {
    PROC();
    return ioctlOut(drive, IoEject, 0);
}

bool CDCLOSE(DriveState& drive) {
    PROC();
    return ioctlOut(drive, IoCloseTray, 0);
}

bool CDLOCK(DriveState& drive, int lock) {
    PROC();
    return ioctlOut(drive, IoLockDoor, static_cast<std::uint8_t>(lock & 0xFF));
}

}  // namespace tondel
