// The MSCDEX request layer: detection of the extension and its first CD-ROM drive
// (interrupt 2Fh functions 1500h and 150Bh) and device requests (function 1510h) in the
// device driver request format, built afresh in the program's transfer area for each call.
#include <span>
#include <stdexcept>
#include <string>

#include "cd/cd.h"
#include "cd/little_endian.h"
#include "platform/machine/machine.h"
#include "platform/trace.h"

namespace tondel {
namespace {

constexpr int kMultiplex = 0x2F;
constexpr std::uint16_t kInstallationCheck = 0x1500;
constexpr std::uint16_t kDriveCheck = 0x150B;
constexpr std::uint16_t kDeviceRequest = 0x1510;
constexpr std::uint16_t kErrorBit = 0x8000;
constexpr std::uint16_t kErrorCodeMask = 0x000F;
constexpr int kNoDriveLetters = 1;
constexpr int kNotCdrom = 2;

// Header and control block sit side by side in the transfer area.
constexpr std::uint16_t kHeaderOffset = 0;
constexpr std::uint16_t kBlockOffset = 32;
static_assert(kBlockOffset >= kIoctlRequestSize);
static_assert(kBlockOffset + kControlBlockMax <= kProgramAreaSize);

// Header fields of IOCTL requests.
constexpr std::size_t kStatusAt = 3;
constexpr std::size_t kMediaAt = 13;
constexpr std::size_t kTransferAt = 14;
constexpr std::size_t kCountAt = 18;

// The IOCTL fields: media descriptor 0, the block's far address and length, starting
// sector 0 and no volume ID.
void ioctlFields(RequestHeader& header, const ControlBlock& block, FarAddress address) {
    const auto count = static_cast<std::uint16_t>(block.size);
    header.bytes[kMediaAt] = 0;
    putWord(header.bytes, kTransferAt, address.offset);
    putWord(header.bytes, kTransferAt + 2, address.segment);
    putWord(header.bytes, kCountAt, count);
    header.size = kIoctlRequestSize;  // starting sector and volume ID stay 0
}

// Sizes come from the program's own callers; one past its buffer is an internal error,
// never a copy past the end of the record.
void checkSize(const char* what, std::size_t size, std::size_t least, std::size_t most) {
    if (size < least || size > most) {
        throw std::length_error(std::string(what) + " of " + std::to_string(size) + " bytes (" +
                                std::to_string(least) + " to " + std::to_string(most) + ")");
    }
}

RegisterBlock multiplex(std::uint16_t function, std::uint16_t cx) {
    RegisterBlock registers;
    registers.ax = function;
    registers.cx = cx;
    CallInterrupt(kMultiplex, registers);
    return registers;
}

}  // namespace

bool MSCDEXTEST(DriveState& drive) {
    PROC();
    const RegisterBlock installed = multiplex(kInstallationCheck, 0);
    if (installed.bx == 0) {
        drive.lastError = kNoDriveLetters;
        return false;
    }
    const RegisterBlock checked = multiplex(kDriveCheck, installed.cx);
    if (checked.ax == 0) {
        drive.lastError = kNotCdrom;
        return false;
    }
    drive.driveNumber = checked.cx;
    return true;
}

RequestHeader newRequest(std::uint8_t command) {
    RequestHeader header;
    header.bytes[0] = static_cast<std::uint8_t>(kHeaderSize);
    header.bytes[1] = 0;  // subunit
    header.bytes[2] = command;
    header.size = kHeaderSize;
    return header;
}

ControlBlock newBlock(std::uint8_t code, std::size_t size) {
    checkSize("control block", size, 1, kControlBlockMax);
    ControlBlock block;
    block.bytes[0] = code;
    block.size = size;
    return block;
}

bool SendDeviceRequest(DriveState& drive, RequestHeader& header, ControlBlock* block) {
    PROC();
    const FarAddress area = PROGRAMBUF();
    const FarAddress headerAt{area.segment,
                              static_cast<std::uint16_t>(area.offset + kHeaderOffset)};
    const FarAddress blockAt{area.segment, static_cast<std::uint16_t>(area.offset + kBlockOffset)};
    const FarAddress statusAt{headerAt.segment,
                              static_cast<std::uint16_t>(headerAt.offset + kStatusAt)};
    checkSize("request header", header.size, kHeaderSize, header.bytes.size());
    if (block != nullptr) {
        checkSize("control block", block->size, 1, block->bytes.size());
        ioctlFields(header, *block, blockAt);
        POKEBYTES(blockAt, std::span(block->bytes.data(), block->size));
    }
    POKEBYTES(headerAt, std::span(header.bytes.data(), header.size));

    RegisterBlock registers;
    registers.ax = kDeviceRequest;
    registers.cx = static_cast<std::uint16_t>(drive.driveNumber);
    registers.es = headerAt.segment;
    registers.bx = headerAt.offset;
    CallInterrupt(kMultiplex, registers);

    PEEKBYTES(statusAt, std::span(header.bytes.data() + kStatusAt, 2));
    const std::uint16_t status = statusWord(header);
    if ((status & kErrorBit) != 0) {
        drive.lastError = status & kErrorCodeMask;
        return false;
    }
    if (block != nullptr) PEEKBYTES(blockAt, std::span(block->bytes.data(), block->size));
    return true;
}

std::uint16_t statusWord(const RequestHeader& header) {
    return wordAt(header.bytes, kStatusAt);
}

}  // namespace tondel
