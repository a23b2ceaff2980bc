// The request layer: finding the extension and its first CD-ROM drive, the request header
// and control block as they lie in memory, and what a failed request leaves behind.
#include <gtest/gtest.h>

#include <stdexcept>

#include "cd/cd.h"
#include "support/cd_recording_drive.h"

namespace tondel {
namespace {

using platform::DeviceError;
using testing::CdMachine;
using testing::RecordingDrive;

std::uint16_t wordAt(const std::array<std::uint8_t, 26>& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// An extension that answers the installation check with a scripted letter count and drive
// check, recording the drive numbers it was asked about.
class ScriptedMultiplex : public platform::InterruptHandler {
  public:
    std::uint16_t letters = 0;
    std::uint16_t firstLetter = 0;
    std::uint16_t checkReply = 0;
    std::vector<std::uint16_t> checked;

    void interrupt(RegisterBlock& r, platform::Machine&) override {
        if (r.ax == 0x1500) {
            r.bx = static_cast<std::uint16_t>(r.bx + letters);
            if (letters > 0) r.cx = firstLetter;
        } else if (r.ax == 0x150B) {
            checked.push_back(r.cx);
            r.ax = checkReply;
        }
    }
};

TEST(CdRequest, DetectionRecordsWhyNoDriveWasFound) {
    struct Case {
        bool installed;
        std::uint16_t letters, checkReply;
        bool found;
        int driveNumber, lastError;
        std::vector<std::uint16_t> checked;
    };
    const Case cases[] = {
        {false, 0, 0, false, -1, 1, {}},
        {true, 0, 0xFFFF, false, -1, 1, {}},  // installed without drive letters
        {true, 1, 0, false, -1, 2, {4}},      // E: is not a CD-ROM drive
        {true, 2, 0xFFFF, true, 4, 0, {4}},   // E: and F:: only E: is used
    };
    for (const Case& c : cases) {
        platform::Machine machine;
        ScriptedMultiplex multiplex;
        multiplex.letters = c.letters;
        multiplex.firstLetter = 4;
        multiplex.checkReply = c.checkReply;
        if (c.installed) machine.setInterrupt(0x2F, &multiplex);
        platform::installMachine(&machine);
        DriveState drive;
        EXPECT_EQ(MSCDEXTEST(drive), c.found);
        EXPECT_EQ(drive.driveNumber, c.driveNumber);
        EXPECT_EQ(drive.lastError, c.lastError);
        EXPECT_EQ(multiplex.checked, c.checked);
        platform::installMachine(nullptr);
    }
}

TEST(CdRequest, DetectionFindsTheExtensionsDriveE) {
    RecordingDrive fake;
    CdMachine cd(&fake);
    DriveState drive;
    EXPECT_TRUE(MSCDEXTEST(drive));
    EXPECT_EQ(drive.driveNumber, 4);
    EXPECT_EQ(drive.lastError, 0);
}

TEST(CdRequest, IoctlHeaderPointsAtItsControlBlock) {
    RecordingDrive fake;
    CdMachine cd(&fake);
    DriveState drive{4};
    TrackEntry entry;
    ASSERT_TRUE(CDTKINFO(drive, 3, entry));

    const testing::SentRequest& sent = cd.last();
    EXPECT_EQ(sent.registers.ax, 0x1510);
    EXPECT_EQ(sent.registers.cx, 4);
    EXPECT_EQ(sent.header[0], 13);  // the length byte says 13 whatever the request's size
    EXPECT_EQ(sent.header[1], 0);   // subunit
    EXPECT_EQ(sent.header[2], 3);   // IOCTL input
    EXPECT_EQ(sent.header[13], 0);  // media descriptor
    EXPECT_EQ(wordAt(sent.header, 18), 7);
    for (std::size_t at = 20; at < 26; ++at) EXPECT_EQ(sent.header[at], 0) << at;
    // The block lies in the program's own area, apart from the header.
    const std::uint32_t area = platform::ConventionalMemory::linear(PROGRAMBUF());
    const std::uint32_t header =
        platform::ConventionalMemory::linear({sent.registers.es, sent.registers.bx});
    EXPECT_GE(sent.blockLinear, header + 26);
    EXPECT_LE(sent.blockLinear + 7, area + kProgramAreaSize);
    EXPECT_EQ(sent.block, (std::vector<std::uint8_t>{11, 3, 0, 0, 0, 0, 0}));
    EXPECT_EQ(fake.calls.back(), "track 3");
}

TEST(CdRequest, FailureStoresLowFourBitsAndLeavesTheRest) {
    RecordingDrive fake;
    fake.status = platform::kStatusDoorOpen;  // door open, locked
    fake.playing = true;
    CdMachine cd(&fake);
    DriveState drive{4};
    ASSERT_TRUE(CDDVSTATUS(drive));
    ASSERT_TRUE(drive.busy);
    drive.paused = true;
    const DriveState before = drive;

    // Device Status cannot fail on the recording drive; use a request that can.
    fake.reply = static_cast<DeviceError>(0x1A);
    EXPECT_FALSE(CDAUSTATUS(drive));
    EXPECT_EQ(drive.lastError, 0x0A);
    fake.reply = DeviceError::NotReady;
    EXPECT_FALSE(CDRESUME(drive));
    EXPECT_EQ(drive.lastError, 2);
    EXPECT_EQ(drive.driveNumber, before.driveNumber);
    EXPECT_EQ(drive.busy, before.busy);
    EXPECT_EQ(drive.paused, before.paused);
    EXPECT_EQ(drive.doorClosed, before.doorClosed);
    EXPECT_EQ(drive.doorLocked, before.doorLocked);

    // A later success does not clear the code of the last failure.
    fake.reply = DeviceError::None;
    fake.audio.paused = false;
    EXPECT_TRUE(CDAUSTATUS(drive));
    EXPECT_FALSE(drive.paused);
    EXPECT_EQ(drive.lastError, 2);
}

// A size beyond the record's buffer is an internal error before anything is copied: no
// byte goes to memory past the record, and no request reaches the drive.
TEST(CdRequest, SizesBeyondTheRecordsBuffersAreRefused) {
    for (std::size_t size : {std::size_t{0}, kControlBlockMax + 1, std::size_t{4096}}) {
        EXPECT_THROW(newBlock(6, size), std::length_error) << size;
    }
    EXPECT_EQ(newBlock(12, kControlBlockMax).size, kControlBlockMax);

    struct Case {
        std::size_t headerSize;
        std::size_t blockSize;  // 0: no control block
    };
    const Case cases[] = {
        {kIoctlRequestSize + 1, 0}, {4096, 0},
        {kHeaderSize - 1, 0},       {kHeaderSize, kControlBlockMax + 1},
        {kHeaderSize, 0x10000},
    };
    for (const Case& c : cases) {
        RecordingDrive fake;
        CdMachine cd(&fake);
        DriveState drive{4};
        RequestHeader header = newRequest(CmdStopAudio);
        header.size = c.headerSize;
        ControlBlock block = newBlock(6, 5);
        block.size = c.blockSize;
        EXPECT_THROW(SendDeviceRequest(drive, header, c.blockSize > 0 ? &block : nullptr),
                     std::length_error)
            << c.headerSize << " " << c.blockSize;
        EXPECT_TRUE(cd.tap.sent.empty());
        EXPECT_TRUE(fake.calls.empty());
    }
}

}  // namespace
}  // namespace tondel
