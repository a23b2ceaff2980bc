// The CD extension: installation and drive checks, and the device requests the player
// sends (IOCTL input: device status, audio disk, track, Q-channel and status info; IOCTL
// output: eject, lock/unlock door, close tray; play audio in HSG or Red Book addressing,
// stop audio, resume audio), decoded from the request header and its control block.
#include "platform/cdrom/extension/cd_extension.h"

#include "platform/cdrom/disc/disc.h"
#include "platform/console/wakeups.h"

namespace tondel::platform {
namespace {

constexpr std::uint16_t kInstallationCheck = 0x1500;
constexpr std::uint16_t kDriveCheck = 0x150B;
constexpr std::uint16_t kDeviceRequest = 0x1510;
constexpr std::uint16_t kCarryFlag = 0x0001;
constexpr std::uint16_t kInvalidDrive = 0x000F;

constexpr std::uint16_t kStatusError = 0x8000;
constexpr std::uint16_t kStatusBusy = 0x0200;
constexpr std::uint16_t kStatusDone = 0x0100;

enum Command : std::uint8_t {
    IoctlInput = 3,
    IoctlOutput = 12,
    PlayAudio = 132,
    StopAudio = 133,
    ResumeAudio = 136,
};

enum IoctlCode : std::uint8_t {
    DeviceStatusCode = 6,
    DiskInfoCode = 10,
    TrackInfoCode = 11,
    QChannelCode = 12,
    AudioStatusCode = 15,
    EjectCode = 0,
    LockCode = 1,
    CloseCode = 5,
};

enum Addressing : std::uint8_t { HighSierra = 0, RedBook = 1 };
constexpr std::int64_t kHsgOrigin = 150;

// Bytes at a far address. Offsets wrap within the segment as real-mode addressing does,
// and the memory itself drops anything outside its arena.
class FarBytes {
  public:
    FarBytes(ConventionalMemory& memory, std::uint16_t segment, std::uint16_t offset)
        : memory_(memory), segment_(segment), offset_(offset) {}

    std::uint8_t byte(std::uint32_t at) const { return memory_.read(linear(at)); }
    std::uint16_t word(std::uint32_t at) const {
        return static_cast<std::uint16_t>(byte(at) | byte(at + 1) << 8);
    }
    std::uint32_t dword(std::uint32_t at) const {
        return static_cast<std::uint32_t>(word(at)) | static_cast<std::uint32_t>(word(at + 2))
                                                          << 16;
    }
    void setByte(std::uint32_t at, std::uint8_t value) { memory_.write(linear(at), value); }
    void setWord(std::uint32_t at, std::uint16_t value) {
        setByte(at, static_cast<std::uint8_t>(value));
        setByte(at + 1, static_cast<std::uint8_t>(value >> 8));
    }
    void setDword(std::uint32_t at, std::uint32_t value) {
        setWord(at, static_cast<std::uint16_t>(value));
        setWord(at + 2, static_cast<std::uint16_t>(value >> 16));
    }
    // The far pointer (offset word, then segment word) stored at `at`.
    FarBytes pointerAt(std::uint32_t at) const { return FarBytes(memory_, word(at + 2), word(at)); }

  private:
    std::uint32_t linear(std::uint32_t at) const {
        return static_cast<std::uint32_t>(segment_) * 16u + ((offset_ + at) & 0xFFFFu);
    }

    ConventionalMemory& memory_;
    std::uint16_t segment_;
    std::uint16_t offset_;
};

// The length the drive needs of an IOCTL control block, 0 for a code it does not know.
std::uint16_t inputBlockLength(std::uint8_t code) {
    switch (code) {
        case DeviceStatusCode: return 5;
        case DiskInfoCode:
        case TrackInfoCode: return 7;
        case QChannelCode:
        case AudioStatusCode: return 11;
        default: return 0;
    }
}

std::uint16_t outputBlockLength(std::uint8_t code) {
    switch (code) {
        case EjectCode: return 1;
        case LockCode: return 2;
        case CloseCode: return 1;
        default: return 0;
    }
}

void putMsf(FarBytes& block, std::uint32_t at, const Msf& time) {
    block.setByte(at, time.minute);
    block.setByte(at + 1, time.second);
    block.setByte(at + 2, time.frame);
}

// The device status, with the door open once for a change of disc the answer before did
// not show (a changer, a swap with the tray open between two polls, a drive met anew):
// the player watches only the door, and loads the disc again once it has closed.
std::uint32_t deviceStatus(Drive& drive, std::optional<std::uint64_t>& shownMedia) {
    const std::uint32_t status = drive.deviceStatus();
    const std::uint64_t changes = drive.mediaChanges();
    const bool missed = shownMedia && *shownMedia != changes && (status & kStatusDoorOpen) == 0;
    shownMedia = changes;
    if (!missed) return status;
    wakeSoon();  // the door closes again at the next poll
    return status | kStatusDoorOpen;
}

DeviceError ioctlInput(Drive& drive, FarBytes& block, std::optional<std::uint64_t>& shownMedia) {
    switch (block.byte(0)) {
        case DeviceStatusCode:
            block.setDword(1, deviceStatus(drive, shownMedia));
            return DeviceError::None;
        case DiskInfoCode: {
            DiskInfo info;
            const DeviceError error = drive.diskInfo(info);
            if (error != DeviceError::None) return error;
            block.setByte(1, info.lowestTrack);
            block.setByte(2, info.highestTrack);
            block.setDword(3, info.leadOut);
            return DeviceError::None;
        }
        case TrackInfoCode: {
            TrackInfo info;
            const DeviceError error = drive.trackInfo(block.byte(1), info);
            if (error != DeviceError::None) return error;
            block.setDword(2, info.start);
            block.setByte(6, info.control);
            return DeviceError::None;
        }
        case QChannelCode: {
            QChannelInfo info;
            const DeviceError error = drive.qChannel(info);
            if (error != DeviceError::None) return error;
            block.setByte(1, info.controlAdr);
            block.setByte(2, info.track);
            block.setByte(3, info.index);
            putMsf(block, 4, info.trackTime);
            block.setByte(7, 0);
            putMsf(block, 8, info.discTime);
            return DeviceError::None;
        }
        case AudioStatusCode: {
            AudioStatusInfo info;
            const DeviceError error = drive.audioStatus(info);
            if (error != DeviceError::None) return error;
            block.setWord(1, info.paused ? 1 : 0);
            block.setDword(3, info.start);
            block.setDword(7, info.end);
            return DeviceError::None;
        }
        default: return DeviceError::UnknownCommand;
    }
}

DeviceError ioctlOutput(Drive& drive, FarBytes& block) {
    switch (block.byte(0)) {
        case EjectCode: return drive.eject();
        case LockCode: {
            const std::uint8_t lock = block.byte(1);
            if (lock > 1) return DeviceError::GeneralFailure;
            return drive.lockDoor(lock == 1);
        }
        case CloseCode: return drive.closeTray();
        default: return DeviceError::UnknownCommand;
    }
}

// IOCTL requests: the control block's address at byte 14, its length at byte 18. A block
// shorter than its code needs is refused rather than written past its end.
DeviceError ioctl(Drive& drive, const FarBytes& header, bool input,
                  std::optional<std::uint64_t>& shownMedia) {
    FarBytes block = header.pointerAt(14);
    const std::uint8_t code = block.byte(0);
    const std::uint16_t needed = input ? inputBlockLength(code) : outputBlockLength(code);
    if (needed == 0) return DeviceError::UnknownCommand;
    if (header.word(18) < needed) return DeviceError::GeneralFailure;
    return input ? ioctlInput(drive, block, shownMedia) : ioctlOutput(drive, block);
}

// Play audio: addressing mode at byte 13, starting sector at 14, sector count at 18.
DeviceError playAudio(Drive& drive, const FarBytes& header) {
    const std::uint32_t start = header.dword(14);
    const auto count = static_cast<std::int32_t>(header.dword(18));
    switch (header.byte(13)) {
        case HighSierra: return drive.play(static_cast<std::int64_t>(start) + kHsgOrigin, count);
        case RedBook:
            if (const auto frame = redBookFrame(start)) return drive.play(*frame, count);
            return DeviceError::GeneralFailure;
        default: return DeviceError::GeneralFailure;
    }
}

// A command sets the drive going; the player's next pass should look soon.
bool isCommand(const FarBytes& header) {
    return header.byte(2) != IoctlInput;
}

// The absolute frame a Q-channel answer reported (its disc time).
std::optional<std::int64_t> answeredPosition(const FarBytes& header, DeviceError error) {
    if (error != DeviceError::None || header.byte(2) != IoctlInput) return std::nullopt;
    const FarBytes block = header.pointerAt(14);
    if (block.byte(0) != QChannelCode) return std::nullopt;
    return msfFrames(block.byte(8), block.byte(9), block.byte(10));
}

DeviceError carryOut(Drive& drive, const FarBytes& header,
                     std::optional<std::uint64_t>& shownMedia) {
    switch (header.byte(2)) {
        case IoctlInput: return ioctl(drive, header, true, shownMedia);
        case IoctlOutput: return ioctl(drive, header, false, shownMedia);
        case PlayAudio: return playAudio(drive, header);
        case StopAudio: return drive.stopAudio();
        case ResumeAudio: return drive.resumeAudio();
        default: return DeviceError::UnknownCommand;
    }
}

}  // namespace

void CdExtension::interrupt(RegisterBlock& registers, Machine& machine) {
    switch (registers.ax) {
        case kInstallationCheck:
            registers.bx = 1;  // one CD-ROM drive letter
            registers.cx = driveNumber_;
            break;
        case kDriveCheck:
            registers.ax = drive_ != nullptr && registers.cx == driveNumber_ ? 0xFFFF : 0;
            break;
        case kDeviceRequest: deviceRequest(registers, machine.memory); break;
        default: break;  // other multiplex functions are not ours
    }
}

void CdExtension::deviceRequest(RegisterBlock& registers, ConventionalMemory& memory) {
    if (drive_ == nullptr || registers.cx != driveNumber_) {
        registers.ax = kInvalidDrive;
        registers.flags |= kCarryFlag;
        return;
    }
    registers.flags &= static_cast<std::uint16_t>(~kCarryFlag);
    FarBytes header(memory, registers.es, registers.bx);
    const DeviceError error = carryOut(*drive_, header, shownMedia_);
    std::uint16_t status = kStatusDone;
    if (drive_->audioPlaying()) status |= kStatusBusy;
    if (error != DeviceError::None) status |= kStatusError | static_cast<std::uint8_t>(error);
    header.setWord(3, status);
    // What the player learnt from this answer holds until the drive's next change.
    if (isCommand(header)) wakeSoon();
    if (const std::optional<std::int64_t> frame = answeredPosition(header, error)) {
        answeredFrame_ = *frame;
        installPlayClock(this);
    }
    if (const std::optional<std::int64_t> ms = drive_->msUntilEvent()) wakeForEventIn(*ms);
    if (const std::optional<std::int64_t> ms = drive_->msUntilStep()) wakeToShowIn(*ms);
}

std::optional<std::int64_t> CdExtension::msUntilPlayed(std::int64_t frames) {
    if (drive_ == nullptr) return std::nullopt;
    return drive_->msUntilFrame(answeredFrame_ + frames);
}

}  // namespace tondel::platform
