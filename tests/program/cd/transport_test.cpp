// The transport commands: the request bytes each sends, what a refusal leaves, and the
// stop / resume semantics they rely on, over the virtual drive.
#include <gtest/gtest.h>

#include <functional>

#include "cd/cd.h"
#include "platform/cdrom/virtual/builtin_discs.h"
#include "platform/cdrom/virtual/virtual_drive.h"
#include "support/cd_recording_drive.h"

namespace tondel {
namespace {

using platform::DeviceError;
using testing::CdMachine;
using testing::RecordingDrive;

// The range is half-open: bytes(header, 13, 22) gives the nine bytes 13 to 21.
std::vector<std::uint8_t> bytes(const std::array<std::uint8_t, 26>& header, std::size_t from,
                                std::size_t to) {
    return {header.begin() + static_cast<long>(from), header.begin() + static_cast<long>(to)};
}

// Byte 13 is the addressing mode, 1 for Red Book, followed by the start and the count as four
// bytes each, low byte first. A count of 4350 is 0x10FE and goes out as FE 10 00 00. The drive
// sees the start as a frame number: 42:07:33 is (42 * 60 + 7) * 75 + 33 = 189558.
TEST(CdTransport, PlaySendsRedBookStartAndFrameCount) {
    struct Case {
        RedBookAddress start;
        long count;
        std::vector<std::uint8_t> sent;  // bytes 13 to 21
        std::string decoded;
    };
    const Case cases[] = {
        {0x000200, 4350, {0x01, 0x00, 0x02, 0x00, 0x00, 0xFE, 0x10, 0x00, 0x00}, "play 150 4350"},
        {0x2A0721, 0, {0x01, 0x21, 0x07, 0x2A, 0x00, 0x00, 0x00, 0x00, 0x00}, "play 189558 0"},
        // A span below 0:02:00 makes a negative count: it goes out as two's complement.
        {0x2D0A00, -1, {0x01, 0x00, 0x0A, 0x2D, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}, "play 203250 -1"},
    };
    for (const Case& c : cases) {
        RecordingDrive fake;
        CdMachine cd(&fake);
        DriveState drive{4};
        EXPECT_TRUE(CDPLAY(drive, c.start, c.count));
        EXPECT_EQ(cd.last().header[0], 13);
        EXPECT_EQ(cd.last().header[2], 0x84);
        EXPECT_EQ(bytes(cd.last().header, 13, 22), c.sent);
        EXPECT_EQ(fake.calls.back(), c.decoded);
    }
}

TEST(CdTransport, TrayAndLockSendTwoByteControlBlocks) {
    struct Case {
        std::function<bool(DriveState&)> command;
        std::vector<std::uint8_t> block;
        std::string decoded;
    };
    const Case cases[] = {
        {[](DriveState& d) { return CDOPEN(d); }, {0x00, 0x00}, "eject"},
        {[](DriveState& d) { return CDCLOSE(d); }, {0x05, 0x00}, "close"},
        {[](DriveState& d) { return CDLOCK(d, 1); }, {0x01, 0x01}, "lock 1"},
        {[](DriveState& d) { return CDLOCK(d, 0); }, {0x01, 0x00}, "lock 0"},
        {[](DriveState& d) { return CDLOCK(d, 0x100); }, {0x01, 0x00}, "lock 0"},  // low 8 bits
    };
    for (const Case& c : cases) {
        RecordingDrive fake;
        CdMachine cd(&fake);
        DriveState drive{4};
        EXPECT_TRUE(c.command(drive));
        const testing::SentRequest& sent = cd.last();
        EXPECT_EQ(sent.header[2], 12);                         // IOCTL output
        EXPECT_EQ(sent.header[18] | sent.header[19] << 8, 2);  // transfer count
        EXPECT_EQ(sent.block, c.block);
        // Comparing the whole list proves that each command reaches the drive as exactly one call,
        // with no query before or after it.
        EXPECT_EQ(fake.calls, std::vector<std::string>{c.decoded});
    }
}

TEST(CdTransport, StopAndResumeAreHeaderOnly) {
    RecordingDrive fake;
    CdMachine cd(&fake);
    DriveState drive{4};
    EXPECT_TRUE(CDSTOP(drive));
    EXPECT_EQ(cd.last().header[2], 0x85);
    EXPECT_TRUE(CDRESUME(drive));
    EXPECT_EQ(cd.last().header[2], 0x88);
    EXPECT_EQ(cd.last().header[0], 13);
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"stop", "resume"}));
}

TEST(CdTransport, RefusalSetsOnlyLastError) {
    const std::function<bool(DriveState&)> commands[] = {
        [](DriveState& d) { return CDPLAY(d, 0x000200, 4350); },
        [](DriveState& d) { return CDSTOP(d); },
        [](DriveState& d) { return CDRESUME(d); },
        [](DriveState& d) { return CDOPEN(d); },
        [](DriveState& d) { return CDCLOSE(d); },
        [](DriveState& d) { return CDLOCK(d, 1); },
    };
    for (const auto& command : commands) {
        RecordingDrive fake;
        fake.reply = DeviceError::GeneralFailure;
        CdMachine cd(&fake);
        // The flags and an old error code of 3 are set beforehand, so any change shows. The
        // commands do not predict their effect on the record: busy, paused and the door flags are
        // left for the status queries to update.
        DriveState drive{4, true, true, true, false, 3};
        EXPECT_FALSE(command(drive));
        EXPECT_EQ(drive.lastError, 0x0C);
        EXPECT_EQ(drive.driveNumber, 4);
        EXPECT_TRUE(drive.busy);
        EXPECT_TRUE(drive.paused);
        EXPECT_TRUE(drive.doorClosed);
        EXPECT_FALSE(drive.doorLocked);
    }
}

// The program's commands over the extension and the virtual drive, on a test clock.
class CdTransportOnDrive : public ::testing::Test {
  protected:
    // Order matters here: members are constructed from top to bottom, so the clock value exists
    // before the drive that reads it, and the drive before the machine that holds its address.
    // Destruction runs the other way.
    std::int64_t nowMs = 0;
    platform::VirtualDrive virtualDrive{[this] { return nowMs; }, platform::builtInDisc("demo")};
    CdMachine cd{&virtualDrive};
    DriveState drive{4};

    // Gives the disc position in frames counted from 0:00:00, so the start of the programme at
    // 0:02:00 is 150. It uses EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    std::int64_t discFrame() {
        DiscInfo disc;
        EXPECT_TRUE(CDAUQINFO(drive, disc, 19));
        return (disc.minutes * 60 + disc.seconds) * 75 + disc.frames;
    }
};

TEST_F(CdTransportOnDrive, StopThenResumeContinuesWhereTheyHalted) {
    // RBSUBSTR takes its first argument from its second: 45:12:00 less 0:02:00 is 45:10:00.
    // RBTOSIERRA then takes off another 150 frames, which makes the count 203250 - 150 = 203100.
    ASSERT_TRUE(CDPLAY(drive, 0x000200, RBTOSIERRA(RBSUBSTR(0x000200, 0x2D0C00))));
    nowMs = 2000;
    EXPECT_TRUE(CDSTOP(drive));
    nowMs = 9000;
    // Two seconds of play are 150 frames on top of the starting 150. The seven seconds after the
    // stop add nothing.
    EXPECT_EQ(discFrame(), 150 + 150);
    ASSERT_TRUE(CDAUSTATUS(drive));
    EXPECT_TRUE(drive.paused);
    ASSERT_TRUE(CDDVSTATUS(drive));
    EXPECT_FALSE(drive.busy);

    EXPECT_TRUE(CDRESUME(drive));
    nowMs = 10000;
    // Play goes on from frame 300, and the one second since the resume at 9000 ms adds 75.
    EXPECT_EQ(discFrame(), 300 + 75);
    ASSERT_TRUE(CDDVSTATUS(drive));
    EXPECT_TRUE(drive.busy);
}

TEST_F(CdTransportOnDrive, StopTwiceDropsTheResumePoint) {
    ASSERT_TRUE(CDPLAY(drive, 0x000200, 4350));
    nowMs = 1000;
    EXPECT_TRUE(CDSTOP(drive));
    // The first stop keeps a resume point and reports paused. The second discards it, so the
    // resume below is refused with general failure, 0x0C.
    EXPECT_TRUE(CDSTOP(drive));
    ASSERT_TRUE(CDAUSTATUS(drive));
    EXPECT_FALSE(drive.paused);
    EXPECT_FALSE(CDRESUME(drive));
    EXPECT_EQ(drive.lastError, 0x0C);
    nowMs = 5000;
    // One second of play from frame 150 ends at 225, and the refused resume has not set the disc
    // moving again.
    EXPECT_EQ(discFrame(), 225);
    ASSERT_TRUE(CDDVSTATUS(drive));
    EXPECT_FALSE(drive.busy);
}

TEST_F(CdTransportOnDrive, LockedDoorRefusesEject) {
    ASSERT_TRUE(CDLOCK(drive, 1));
    ASSERT_TRUE(CDDVSTATUS(drive));
    EXPECT_TRUE(drive.doorLocked);
    EXPECT_FALSE(CDOPEN(drive));
    EXPECT_EQ(drive.lastError, 0x0C);
    // The door flags change only through a status query, so each door or lock command is followed
    // by one before they are checked.
    ASSERT_TRUE(CDDVSTATUS(drive));
    EXPECT_TRUE(drive.doorClosed);

    ASSERT_TRUE(CDLOCK(drive, 0));
    EXPECT_TRUE(CDOPEN(drive));
    ASSERT_TRUE(CDDVSTATUS(drive));
    EXPECT_FALSE(drive.doorClosed);
    EXPECT_FALSE(drive.doorLocked);
    EXPECT_TRUE(CDCLOSE(drive));
    ASSERT_TRUE(CDDVSTATUS(drive));
    EXPECT_TRUE(drive.doorClosed);
}

}  // namespace
}  // namespace tondel
