// The CD extension on interrupt 2Fh: its three functions in each set-up, the status word,
// the decoding of requests the program never sends, and the arena's bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "cd/cd.h"
#include "platform/cdrom/cdrom.h"
#include "platform/cdrom/virtual/builtin_discs.h"
#include "platform/cdrom/virtual/virtual_drive.h"
#include "player/player.h"
#include "support/cd_recording_drive.h"

namespace tondel {
namespace {

using platform::ConventionalMemory;
using platform::DeviceError;
using testing::RecordingDrive;

// The header sits at linear 0x0900 * 16 = 0x9000 and the control block at 0x9040. The longest
// request built here is 13 header bytes plus 9 field bytes, so it ends well below offset 0x40 and
// never overlaps the block.
constexpr std::uint16_t kSegment = 0x0900;
constexpr std::uint32_t kHeader = kSegment * 16u;
constexpr std::uint16_t kBlockOffset = 0x40;
constexpr std::uint32_t kBlock = kHeader + kBlockOffset;

// Hand-built requests at 0900:0000 with their control block at 0900:0040.
class CdExtensionRequests : public ::testing::Test {
  protected:
    // Declared before the extension, which is built with its address; members are constructed in
    // this order and destroyed in reverse.
    RecordingDrive fake;
    platform::CdExtension extension{&fake};
    platform::Machine machine;

    // Lays out a request and returns the status word the extension leaves in it. Byte 0 is the
    // length, byte 2 the command, bytes 3 and 4 the status, and the command's own fields follow
    // from byte 13. The length byte stays 13 however many fields are given.
    std::uint16_t send(std::uint8_t command, std::vector<std::uint8_t> fields = {}) {
        machine.memory.write(kHeader, 13);
        machine.memory.write(kHeader + 2, command);
        // Cleared so that the word read back comes from this call and not from an earlier request
        // at the same address.
        machine.memory.writeWord(kHeader + 3, 0);
        for (std::size_t i = 0; i < fields.size(); ++i) {
            machine.memory.write(kHeader + 13 + static_cast<std::uint32_t>(i), fields[i]);
        }
        RegisterBlock r;
        // Function 1510h sends a request to the drive in cx, 4 being E:, with es:bx pointing to
        // the header.
        r.ax = 0x1510;
        r.cx = 4;
        r.es = kSegment;
        r.bx = 0;
        extension.interrupt(r, machine);
        return machine.memory.readWord(kHeader + 3);
    }
    // Puts the control block in memory first, then sends a request whose fields point to it: a
    // zero byte, the offset 40 00, the segment 00 09 and the count, low bytes first. The count is
    // independent of the block's size, so a test can claim fewer or more bytes than it wrote.
    std::uint16_t ioctl(std::uint8_t command, std::vector<std::uint8_t> block,
                        std::uint16_t count) {
        for (std::size_t i = 0; i < block.size(); ++i) {
            machine.memory.write(kBlock + static_cast<std::uint32_t>(i), block[i]);
        }
        // The offset's high byte is written as a plain 0, so kBlockOffset has to stay below 0x100.
        return send(command,
                    {0, kBlockOffset, 0, kSegment & 0xFF, kSegment >> 8,
                     static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(count >> 8)});
    }
};

// The word is built from bits: 0x0100 done, 0x0200 busy while the drive plays, 0x8000 error with
// the code in the low byte. NotReady during play gives 0x8000 + 0x0200 + 0x0100 + 2 = 0x8302;
// GeneralFailure with the drive silent gives 0x8000 + 0x0100 + 0x0C = 0x810C.
TEST_F(CdExtensionRequests, StatusWordCarriesDoneBusyAndErrorCode) {
    EXPECT_EQ(send(133), 0x0100);
    fake.playing = true;
    EXPECT_EQ(send(133), 0x0300);
    fake.reply = DeviceError::NotReady;
    EXPECT_EQ(send(136), 0x8302);
    fake.playing = false;
    fake.reply = DeviceError::GeneralFailure;
    EXPECT_EQ(send(136), 0x810C);
}

// Two refusals are told apart: error 3 for a command or IOCTL code that is not known, and error
// 0x0C for a known one whose count or argument does not fit. The last row is the boundary on the
// accepted side, an eject whose block is the code byte alone.
TEST_F(CdExtensionRequests, UnknownOrMalformedRequestsAreRefused) {
    struct Case {
        const char* what;
        std::uint8_t command;
        std::vector<std::uint8_t> block;
        // The length claimed in the request, which may differ from block.size(): the Q-channel row
        // writes one byte and claims ten.
        std::uint16_t count;
        std::uint16_t status;
    };
    const Case cases[] = {
        {"command 0 (init)", 0, {}, 0, 0x8103},
        {"seek", 131, {}, 0, 0x8103},
        {"IOCTL input code 1", 3, {1, 0, 0, 0, 0, 0}, 6, 0x8103},
        {"IOCTL output code 2", 12, {2, 0}, 2, 0x8103},
        {"device status into 4 bytes", 3, {6, 0, 0, 0, 0}, 4, 0x810C},
        {"Q-channel into 10 bytes", 3, {12}, 10, 0x810C},
        {"lock with 2", 12, {1, 2}, 2, 0x810C},
        {"lock without its argument", 12, {1, 1}, 1, 0x810C},
        {"eject in 1 byte", 12, {0}, 1, 0x0100},
    };
    for (const Case& c : cases) {
        fake.calls.clear();
        // Commands 3 and 12 take a control block; the other rows go out as a bare header, and
        // their block and count are not used.
        const std::uint16_t status = c.command == 3 || c.command == 12
                                         ? ioctl(c.command, c.block, c.count)
                                         : send(c.command);
        EXPECT_EQ(status, c.status) << c.what;
        // A refused request must be turned away before the drive hears of it, so the recorder has
        // to be empty. The accepted eject is exempt.
        if (c.status != 0x0100) {
            EXPECT_TRUE(fake.calls.empty()) << c.what;
        }
    }
}

TEST_F(CdExtensionRequests, RefusedDeviceStatusLeavesTheBlockAlone) {
    // All ones, so that a status byte copied into the block would show as 0xFF, a value the 0x11
    // to 0x55 pattern does not contain.
    fake.status = 0xFFFFFFFF;
    ioctl(3, {6, 0x11, 0x22, 0x33, 0x44, 0x55}, 4);
    // Byte 0 holds the IOCTL code, so the comparison starts at 1, where byte i was set to 0x11 *
    // i; byte 3, for instance, is 0x33.
    for (std::uint32_t i = 1; i < 6; ++i) {
        EXPECT_EQ(machine.memory.read(kBlock + i), 0x11 * i) << i;
    }
}

// The fields are the addressing mode, four bytes of start and four bytes of length, low byte
// first. In mode 1 the start is frame, second, minute: 00 02 00 is second 2, and 2 * 75 = 150. In
// mode 0 it is a sector number, and 150 is added, so 0 also becomes 150. The length passes through
// as it is: FE 10 is 0x10FE = 4350, and four FF bytes arrive as -1.
TEST_F(CdExtensionRequests, PlayDecodesBothAddressingModes) {
    struct Case {
        std::vector<std::uint8_t> fields;
        std::uint16_t status;
        // The one call the recorder should hold; an empty string means that the drive must not be
        // called at all.
        std::string call;
    };
    const Case cases[] = {
        {{1, 0x00, 0x02, 0x00, 0x00, 0xFE, 0x10, 0x00, 0x00}, 0x0100, "play 150 4350"},
        {{0, 0x00, 0x00, 0x00, 0x00, 0x4B, 0x00, 0x00, 0x00}, 0x0100, "play 150 75"},  // HSG 0
        {{1, 0x00, 0x02, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}, 0x0100, "play 150 -1"},
        {{1, 0x4B, 0x02, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00}, 0x810C, ""},  // frame 75
        {{1, 0x00, 0x3C, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00}, 0x810C, ""},  // second 60
        {{2, 0x00, 0x02, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00}, 0x810C, ""},  // no such mode
    };
    for (const Case& c : cases) {
        fake.calls.clear();
        EXPECT_EQ(send(132, c.fields), c.status) << c.call;
        EXPECT_EQ(fake.calls,
                  c.call.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.call});
    }
}

TEST_F(CdExtensionRequests, NeverTouchesMemoryOutsideTheArenaOrItsSegment) {
    // The header's offset wraps within its segment: 0900:FFFE + 3 is 0900:0001.
    for (std::uint32_t i = 0; i < ConventionalMemory::kSize; ++i) machine.memory.write(i, 0xEE);
    // The header starts two bytes before the segment's end, so its byte 2, the command, falls on
    // 0900:0000. Without the wrap the command would be read from the next linear address, which
    // holds the 0xEE fill, and no stop would be recorded.
    machine.memory.write(kHeader + 0xFFFE, 13);
    machine.memory.write(kHeader + 0x0000, 133);  // byte 2: stop audio
    RegisterBlock r;
    r.ax = 0x1510;
    r.cx = 4;
    r.es = kSegment;
    r.bx = 0xFFFE;
    extension.interrupt(r, machine);
    EXPECT_EQ(fake.calls, std::vector<std::string>{"stop"});
    EXPECT_EQ(machine.memory.readWord(kHeader + 1), 0x0100);  // the status, wrapped

    // A control block named beyond the arena reads as zeros and takes no writes.
    std::vector<std::uint8_t> before(ConventionalMemory::kSize);
    // Tries both directions: command 3 would write an answer into the block, command 12 reads its
    // code from it.
    for (const std::uint8_t command : {std::uint8_t{3}, std::uint8_t{12}}) {
        machine.memory.write(kHeader + 2, command);
        // The block's address is FFFF:FFF0, which is linear 0xFFFF0 + 0xFFF0 = 0x10FFE0, with a
        // count of 11.
        machine.memory.writeWord(kHeader + 14, 0xFFF0);
        machine.memory.writeWord(kHeader + 16, 0xFFFF);
        machine.memory.writeWord(kHeader + 18, 11);
        // Taken after the request is written, so that the test's own changes are not mistaken for
        // the extension's.
        for (std::uint32_t i = 0; i < before.size(); ++i) before[i] = machine.memory.read(i);
        // Starts from fresh registers, since the last call may have changed them and bx must be 0
        // again for es:bx to name 0900:0000.
        r = RegisterBlock{};
        r.ax = 0x1510;
        r.cx = 4;
        r.es = kSegment;
        extension.interrupt(r, machine);
        for (std::uint32_t i = 0; i < before.size(); ++i) {
            if (i == kHeader + 3 || i == kHeader + 4) continue;  // the status word
            // ASSERT stops at the first changed byte; with EXPECT a stray fill could report a
            // failure for a great many addresses.
            ASSERT_EQ(machine.memory.read(i), before[i]) << i;
        }
    }
    // Code 0 read from nowhere: no such IOCTL input code, but an eject on output.
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"stop", "eject"}));
    EXPECT_EQ(machine.memory.readWord(kHeader + 3), 0x0100);

    // The header itself beyond the arena: the status word goes nowhere.
    for (std::uint32_t i = 0; i < before.size(); ++i) before[i] = machine.memory.read(i);
    r = RegisterBlock{};
    r.ax = 0x1510;
    r.cx = 4;
    // FFFF:0100 is linear 0x1000F0. No byte is exempt from the comparison this time, because even
    // the status word has no place to go.
    r.es = 0xFFFF;
    r.bx = 0x0100;
    extension.interrupt(r, machine);
    for (std::uint32_t i = 0; i < before.size(); ++i)
        ASSERT_EQ(machine.memory.read(i), before[i]) << i;
}

// With "nodrive" the extension still announces one drive at E:, but the check for that drive
// answers 0 and a request fails. With "none" there is no extension to call.
TEST(CdExtension, InstallationAndDriveChecksInEachSetUp) {
    struct Case {
        const char* source;
        bool installed;
        std::uint16_t checkAx;
        bool requestServed;
    };
    const Case cases[] = {
        {"builtin", true, 0xFFFF, true},
        {"nodrive", true, 0, false},
        {"none", false, 0, false},
    };
    for (const Case& c : cases) {
        auto made = platform::makeCdrom(c.source, {"demo", [] { return 0; }});
        ASSERT_TRUE(made) << made.error();
        const std::unique_ptr<platform::Cdrom>& cdrom = *made;
        EXPECT_EQ(cdrom->extension() != nullptr, c.installed);
        EXPECT_EQ(cdrom->drive() != nullptr, c.checkAx != 0);
        // The extension pointer is null in this set-up, so the calls below must not be reached.
        if (!c.installed) continue;
        platform::Machine machine;
        RegisterBlock r;
        r.ax = 0x1500;
        cdrom->extension()->interrupt(r, machine);
        // Function 1500h answers with the number of drives in bx and the first drive's number in
        // cx, counted from A: as 0.
        EXPECT_EQ(r.bx, 1);
        EXPECT_EQ(r.cx, 4);
        r = RegisterBlock{};
        r.ax = 0x150B;
        r.cx = 4;
        cdrom->extension()->interrupt(r, machine);
        EXPECT_EQ(r.ax, c.checkAx);
        EXPECT_EQ(r.cx, 4);
        r = RegisterBlock{};
        r.ax = 0x150B;
        r.cx = 5;  // F: is no drive of ours
        cdrom->extension()->interrupt(r, machine);
        EXPECT_EQ(r.ax, 0);

        machine.memory.write(kHeader + 2, 133);
        r = RegisterBlock{};
        r.ax = 0x1510;
        r.cx = 4;
        r.es = kSegment;
        cdrom->extension()->interrupt(r, machine);
        // Bit 0 of the flags is carry, set when the request was not served. The status word then
        // keeps the zero it had in the new machine's memory.
        EXPECT_EQ((r.flags & 1) == 0, c.requestServed);
        EXPECT_EQ(machine.memory.readWord(kHeader + 3), c.requestServed ? 0x0100 : 0);
    }
}

TEST(CdExtension, UnknownDiscNameIsAnError) {
    const auto blank = platform::makeCdrom("builtin", {"blank", [] { return 0; }});
    ASSERT_FALSE(blank);
    EXPECT_EQ(blank.error(), "unknown disc 'blank'");
    // "empty" is a valid name for a drive with nothing in it, so creation succeeds and the front
    // panel reports no disc.
    auto empty = platform::makeCdrom("builtin", {"empty", [] { return 0; }});
    ASSERT_TRUE(empty);
    EXPECT_FALSE((*empty)->frontPanel()->status().disc);
}

// The built-in discs read through the program's own queries, track by track.
TEST(CdExtension, BuiltInDiscsReadAsTheirTables) {
    struct Case {
        const char* disc;
        // Addresses are packed as minute, second, frame, one byte each: 0x040C25 is 4:12:37.
        std::vector<RedBookAddress> starts;
        std::vector<int> dataTracks;
        RedBookAddress leadOut;
    };
    const Case cases[] = {
        {"demo",
         {0x000200, 0x040C25, 0x08010F, 0x0B2D3C, 0x0F1E0A, 0x133A2C, 0x171405, 0x1B2946, 0x1F0916,
          0x232130, 0x26320C, 0x2A0721},
         {},
         0x2D0C00},
        {"mixed", {0x000200, 0x0C0000, 0x0F140A, 0x130500, 0x172832, 0x1B0202}, {1}, 0x1F0000},
        {"enhanced", {0x000200, 0x031E00, 0x070A14, 0x0A2D00, 0x0F1400}, {5}, 0x190000},
        {"short", {0x000200, 0x001600, 0x002A00}, {}, 0x010200},
    };
    for (const Case& c : cases) {
        // Captured by reference, so it has to outlive the drive made below. It stays 0, which
        // keeps the drive's clock still.
        std::int64_t nowMs = 0;
        auto made = platform::makeCdrom("builtin", {c.disc, [&] { return nowMs; }});
        ASSERT_TRUE(made) << c.disc;
        // Not named again, yet it joins the queries below, which take no device argument, to this
        // disc's drive.
        testing::CdMachine cd((*made)->drive());
        DriveState drive;
        // Fills in the drive that the later queries are given, so it has to run first.
        ASSERT_TRUE(MSCDEXTEST(drive));
        DiscInfo disc;
        PlayerState state;
        ASSERT_TRUE(CDDKINFO(drive, disc, state)) << c.disc;
        EXPECT_EQ(disc.firstTrack, 1);
        EXPECT_EQ(disc.lastTrack, static_cast<int>(c.starts.size())) << c.disc;
        EXPECT_EQ(disc.leadOut, c.leadOut) << c.disc;
        for (int t = 1; t <= disc.lastTrack; ++t) {
            TrackEntry entry;
            ASSERT_TRUE(CDTKINFO(drive, t, entry));
            // Track numbers start at 1 and the table at index 0.
            EXPECT_EQ(entry.start, c.starts[static_cast<std::size_t>(t - 1)]) << c.disc << t;
            const bool data = std::ranges::find(c.dataTracks, t) != c.dataTracks.end();
            EXPECT_EQ(entry.dataTrack, data) << c.disc << t;
        }
    }
}

TEST(CdExtension, DataDiscIsOneTrackToTheLeadOutAt52Minutes) {
    auto made = platform::makeCdrom("builtin", {"data", [] { return 0; }});
    ASSERT_TRUE(made);
    const std::unique_ptr<platform::Cdrom>& cdrom = *made;
    testing::CdMachine cd(cdrom->drive());
    // Set to E: by hand, as this test does not run the query that would find the drive.
    DriveState drive{4};
    DiscInfo disc;
    PlayerState state;
    // The disc query fails for a data disc and gives the reason in state.status, while the track
    // query still answers for track 1.
    EXPECT_FALSE(CDDKINFO(drive, disc, state));
    EXPECT_EQ(state.status, StDataDisc);
    TrackEntry entry;
    ASSERT_TRUE(CDTKINFO(drive, 1, entry));
    EXPECT_TRUE(entry.dataTrack);
    // The lead-out is asked of the drive itself, since the program's disc query has just failed.
    platform::DiskInfo held;
    ASSERT_EQ(cdrom->drive()->diskInfo(held), platform::DeviceError::None);
    EXPECT_EQ(held.leadOut, platform::redBookAddress(platform::msfFrames(52, 30, 0)));
}

}  // namespace
}  // namespace tondel
