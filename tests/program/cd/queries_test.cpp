// The disc and drive queries: what each sends, and which fields it takes from the reply.
#include <gtest/gtest.h>

#include "cd/cd.h"
#include "player/player.h"
#include "support/cd_recording_drive.h"

namespace tondel {
namespace {

using platform::DeviceError;
using testing::CdMachine;
using testing::RecordingDrive;

TEST(CdQueries, DeviceStatusReadsDoorLockAndBusy) {
    // Bit 0 set means the door is open and bit 1 set means it is unlocked, so 0x0000 reads as
    // closed and locked. Busy does not come from these bits: it follows whether the drive is
    // playing.
    struct Case {
        std::uint32_t parameters;
        bool playing;
        bool closed, locked, busy;
    };
    const Case cases[] = {
        {0x0000, true, true, true, true},
        {0x0001, false, false, true, false},
        {0x0002, false, true, false, false},
        {0x0A13, true, false, false, true},  // other bits are not read
    };
    for (const Case& c : cases) {
        RecordingDrive fake;
        fake.status = c.parameters;
        fake.playing = c.playing;
        CdMachine cd(&fake);
        DriveState drive{4};
        ASSERT_TRUE(CDDVSTATUS(drive));
        // The block is recorded as it was sent, which is why its four reply bytes are zero even in
        // the case that answers 0x0A13.
        EXPECT_EQ(cd.last().block, (std::vector<std::uint8_t>{6, 0, 0, 0, 0}));
        EXPECT_EQ(drive.doorClosed, c.closed) << c.parameters;
        EXPECT_EQ(drive.doorLocked, c.locked) << c.parameters;
        EXPECT_EQ(drive.busy, c.busy) << c.parameters;
    }
}

TEST(CdQueries, DiskInfoTakesTracksAndLeadOutAsDelivered) {
    RecordingDrive fake;
    fake.disk = {1, 12, 0x003B2000};  // bytes 00h 20h 3Bh 00h: 59:32:00
    CdMachine cd(&fake);
    DriveState drive{4};
    DiscInfo disc;
    PlayerState state;
    ASSERT_TRUE(CDDKINFO(drive, disc, state));
    // The disk query being the last request also shows that a disc of 12 tracks causes no track
    // query after it.
    EXPECT_EQ(cd.last().block, (std::vector<std::uint8_t>{10, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(disc.firstTrack, 1);
    EXPECT_EQ(disc.lastTrack, 12);
    EXPECT_EQ(disc.leadOut, 0x3B2000u);
    EXPECT_EQ(state.status, PlayerState{}.status);
}

// A single track is asked after: a data track is refused as "Data Disc", an audio track is
// a disc like any other.
TEST(CdQueries, SingleTrackDiscIsRefusedOnlyWhenItIsData) {
    struct Case {
        std::uint8_t control;
        bool loads;
    };
    // The values 0x41 and 0x01 differ only in bit 0x40, so that bit alone makes a track data.
    for (const Case& c : {Case{0x41, false}, Case{0x01, true}, Case{0x00, true}}) {
        RecordingDrive fake;
        fake.disk = {1, 1, 0x00341E00};
        fake.track = {0x00000200, c.control};
        CdMachine cd(&fake);
        DriveState drive{4};
        // The record starts with the values of another disc, so that a load must replace them and
        // a refusal can be seen to leave them.
        DiscInfo disc{2, 9, 0x112233, 3, 1, 2, 3, 1};
        PlayerState state;
        EXPECT_EQ(CDDKINFO(drive, disc, state), c.loads) << int{c.control};
        EXPECT_EQ(fake.calls, (std::vector<std::string>{"disk", "track 1"})) << int{c.control};
        // Refusing a data disc is a verdict on a reply that arrived properly, not a device error,
        // so only the player's status reports it.
        EXPECT_EQ(drive.lastError, 0);
        if (c.loads) {
            EXPECT_EQ(state.status, PlayerState{}.status);
            EXPECT_EQ(disc.firstTrack, 1);
            EXPECT_EQ(disc.lastTrack, 1);
            EXPECT_EQ(disc.leadOut, 0x341E00u);
        } else {
            EXPECT_EQ(state.status, StDataDisc);
            EXPECT_EQ(disc.firstTrack, 2);
            EXPECT_EQ(disc.lastTrack, 9);
            EXPECT_EQ(disc.leadOut, 0x112233u);
        }
    }
}

TEST(CdQueries, TrackInfoSendsTheLowByteAndReadsStartAndType) {
    struct Case {
        int track;
        std::uint8_t control;
        bool data;
    };
    const Case cases[] = {{5, 0x41, true}, {7, 0x01, false}, {0x103, 0x00, false}};
    for (const Case& c : cases) {
        RecordingDrive fake;
        fake.track = {0x000C0000, c.control};
        CdMachine cd(&fake);
        DriveState drive{4};
        // The type starts as the opposite of what is expected, so the query has to write it both
        // ways and cannot pass by leaving the field alone.
        TrackEntry entry{0, 0x010203, !c.data};
        ASSERT_TRUE(CDTKINFO(drive, c.track, entry));
        // Track 0x103 goes out as 3, because the control block has one byte for the track number.
        EXPECT_EQ(cd.last().block[1], c.track & 0xFF);
        EXPECT_EQ(entry.start, 0x000C0000u);
        EXPECT_EQ(entry.dataTrack, c.data);
        EXPECT_EQ(entry.length, 0x010203u);  // the length is the table builder's
    }
}

TEST(CdQueries, QChannelReadsBcdTrackAndTheChosenTime) {
    struct Case {
        std::uint8_t trackByte;
        int selector;
        int track, minutes, seconds, frames;
    };
    // The track byte is decoded as tens and units: 0x12 gives 1 * 10 + 2 = 12, and 0xAA gives 10 *
    // 10 + 10 = 110. The times are plain binary and pass through unchanged. TimeTrackLeft also
    // gets the elapsed track time, so turning it into time left is not done by this query.
    const Case cases[] = {
        {0x12, TimeTrack, 12, 3, 15, 40},
        {0x09, TimeDisc, 9, 23, 45, 70},
        {0xAA, TimeTrack, 110, 3, 15, 40},  // lead-out area: no track of any table
        {0x01, TimeTrackLeft, 1, 3, 15, 40},
    };
    for (const Case& c : cases) {
        RecordingDrive fake;
        fake.q.track = c.trackByte;
        fake.q.index = 0;
        fake.q.trackTime = {3, 15, 40};
        fake.q.discTime = {23, 45, 70};
        CdMachine cd(&fake);
        DriveState drive{4};
        // The index starts at 1 so that the 0 in the reply must be stored, and the lead-out is set
        // so that the check below can show it survives.
        DiscInfo disc{1, 12, 0x2D0C00, 0, 0, 0, 0, 1};
        ASSERT_TRUE(CDAUQINFO(drive, disc, c.selector));
        EXPECT_EQ(cd.last().block.size(), 11u);
        EXPECT_EQ(disc.currentTrack, c.track);
        EXPECT_EQ(disc.trackIndex, 0);
        EXPECT_EQ(disc.minutes, c.minutes);
        EXPECT_EQ(disc.seconds, c.seconds);
        EXPECT_EQ(disc.frames, c.frames);
        EXPECT_EQ(disc.leadOut, 0x2D0C00u);
    }
}

TEST(CdQueries, AudioStatusReadsThePausedBit) {
    RecordingDrive fake;
    CdMachine cd(&fake);
    DriveState drive{4};
    fake.audio.paused = true;
    ASSERT_TRUE(CDAUSTATUS(drive));
    EXPECT_TRUE(drive.paused);
    EXPECT_EQ(cd.last().block[0], 15);
    // Clearing the bit and asking again shows that the flag is written from each reply, not merely
    // set once.
    fake.audio.paused = false;
    ASSERT_TRUE(CDAUSTATUS(drive));
    EXPECT_FALSE(drive.paused);
}

// The driver fills the output bytes but flags an error: nothing of them may be kept.
TEST(CdQueries, FailedQueriesLeaveTheirRecords) {
    RecordingDrive fake;
    // Each reply below differs from what the records hold, so a field copied despite the error
    // would show. An open, locked door, for instance, would flip both door flags.
    fake.status = platform::kStatusDoorOpen;
    fake.playing = true;
    fake.disk = {1, 12, 0x2D0C00};
    fake.track = {0x000200, 0x41};
    fake.q.track = 0x05;
    fake.q.trackTime = {1, 2, 3};
    fake.audio.paused = true;
    CdMachine cd(&fake);
    // This status word has the error bit 0x8000 and the done bit 0x0100 set, with code 2 in its
    // low bits. That code is what lastError must hold afterwards.
    cd.tap.statusAfter = 0x8102;
    DriveState drive{4, false, false, true, false, 0};
    const DiscInfo original{1, 3, 0x010200, 2, 0, 30, 0, 1};
    DiscInfo disc = original;
    PlayerState state;
    TrackEntry entry;
    EXPECT_FALSE(CDDVSTATUS(drive));
    EXPECT_FALSE(CDDKINFO(drive, disc, state));
    EXPECT_FALSE(CDTKINFO(drive, 1, entry));
    EXPECT_FALSE(CDAUQINFO(drive, disc, TimeTrack));
    EXPECT_FALSE(CDAUSTATUS(drive));
    EXPECT_EQ(drive.lastError, 2);
    EXPECT_FALSE(drive.busy);
    EXPECT_FALSE(drive.paused);
    EXPECT_TRUE(drive.doorClosed);
    EXPECT_FALSE(drive.doorLocked);
    EXPECT_EQ(disc.lastTrack, original.lastTrack);
    EXPECT_EQ(disc.leadOut, original.leadOut);
    EXPECT_EQ(disc.currentTrack, original.currentTrack);
    EXPECT_EQ(disc.minutes, original.minutes);
    EXPECT_EQ(disc.seconds, original.seconds);
    EXPECT_EQ(entry.start, 0u);
    EXPECT_FALSE(entry.dataTrack);
    // A failed disk query must not look like a data disc: the status stays at its default instead
    // of becoming StDataDisc.
    EXPECT_EQ(state.status, PlayerState{}.status);
}

}  // namespace
}  // namespace tondel
