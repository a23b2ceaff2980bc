// The virtual drive as a state machine on a test clock: play and its end, pause, resume and
// stop, the Q sub-channel with its pregap countdown and lead-out, data tracks, the tray,
// the door lock and the spin-up, and the front panel.
#include <gtest/gtest.h>

#include "platform/cdrom/disc/disc.h"
#include "platform/cdrom/virtual/builtin_discs.h"
#include "platform/cdrom/virtual/virtual_drive.h"
#include "platform/cdrom/virtual/virtual_drive_panel.h"
#include "support/result_check.h"

namespace tondel::platform {
namespace {

using tondel::testing::failureOf;

// Positions are absolute disc frames at 75 to the second, so f(0, 12, 0) - f(0, 2, 0) is 750, a
// play of 10 s.
constexpr std::int64_t f(int minute, int second, int frame) {
    return msfFrames(minute, second, frame);
}

// Time passes here by assignment to nowMs alone, so a test can stand on the exact millisecond at
// which a state changes.
class CdVirtualDrive : public ::testing::Test {
  protected:
    // Read by the drive through the callback given in load(); changing it is enough to move a
    // running play or a spin-up along.
    std::int64_t nowMs = 0;
    std::unique_ptr<VirtualDrive> drive;

    // A fresh drive drops the previous play, tray and lock, but the clock runs on: a second load
    // in one test starts at the nowMs already reached. The new drive takes a play at once, without
    // a spin-up. References to the old drive dangle afterwards.
    void load(std::string_view disc) {
        drive = std::make_unique<VirtualDrive>([this] { return nowMs; }, builtInDisc(disc));
    }
    void SetUp() override { load("short"); }

    // EXPECT rather than ASSERT, because ASSERT needs a function returning void; if the call
    // fails, the test goes on with whatever info then holds.
    QChannelInfo q() {
        QChannelInfo info;
        EXPECT_EQ(drive->qChannel(info), DeviceError::None);
        return info;
    }
};

TEST_F(CdVirtualDrive, PlayAdvancesWithTheClockAndEndsAfterItsCount) {
    ASSERT_EQ(drive->play(f(0, 2, 0), 750), DeviceError::None);
    EXPECT_TRUE(drive->audioPlaying());
    nowMs = 1;
    EXPECT_EQ(drive->positionFrames(), f(0, 2, 0));  // a frame lasts 13.3 ms
    nowMs = 4000;
    EXPECT_EQ(drive->positionFrames(), f(0, 6, 0));
    // 750 frames last exactly 10000 ms, so this is the last millisecond of the play.
    nowMs = 9999;
    EXPECT_TRUE(drive->audioPlaying());
    nowMs = 10000;
    EXPECT_FALSE(drive->audioPlaying());
    // Long after the end the position still rests on the end frame, 0:12:00, rather than following
    // the clock.
    nowMs = 60000;
    EXPECT_EQ(drive->positionFrames(), f(0, 12, 0));
    AudioStatusInfo status;
    ASSERT_EQ(drive->audioStatus(status), DeviceError::None);
    EXPECT_FALSE(status.paused);
    // Addresses pack minute, second and frame into one byte each, in plain binary: 0:12:00 is
    // 0x000C00, not 0x001200. After the end, the status still gives the bounds of the finished
    // play.
    EXPECT_EQ(status.start, 0x000200u);
    EXPECT_EQ(status.end, 0x000C00u);
}

TEST_F(CdVirtualDrive, StopPausesThenEndsResumeOnlyContinuesAPause) {
    EXPECT_EQ(drive->resumeAudio(), DeviceError::GeneralFailure);  // nothing played yet
    EXPECT_EQ(drive->stopAudio(), DeviceError::None);              // stopping nothing is fine
    ASSERT_EQ(drive->play(f(0, 2, 0), 3000), DeviceError::None);
    nowMs = 2000;
    ASSERT_EQ(drive->stopAudio(), DeviceError::None);
    EXPECT_TRUE(drive->paused());
    EXPECT_FALSE(drive->audioPlaying());
    // Five seconds pass while paused; the position must stay at 0:04:00, where 2000 ms of play had
    // brought it.
    nowMs = 7000;
    EXPECT_EQ(drive->positionFrames(), f(0, 4, 0));
    AudioStatusInfo status;
    ASSERT_EQ(drive->audioStatus(status), DeviceError::None);
    EXPECT_TRUE(status.paused);
    EXPECT_EQ(status.start, 0x000400u);  // the resume point
    // The end is still counted from the original start, 0:02:00 plus 3000 frames, and not from the
    // resume point.
    EXPECT_EQ(status.end, redBookAddress(f(0, 2, 0) + 3000));

    ASSERT_EQ(drive->resumeAudio(), DeviceError::None);
    EXPECT_EQ(drive->resumeAudio(), DeviceError::GeneralFailure);  // playing, not paused
    nowMs = 8000;
    EXPECT_EQ(drive->positionFrames(), f(0, 5, 0));
    // The count is kept across the pause: 40 s of play end at 0:42:00.
    nowMs = 7000 + 38000 - 1;
    // 2 s of the 40 s were played before the pause, which leaves 38 s from the resume at 7000 ms,
    // so the play ends at 45000 ms.
    EXPECT_TRUE(drive->audioPlaying());
    nowMs = 7000 + 38000;
    EXPECT_FALSE(drive->audioPlaying());
    EXPECT_EQ(drive->positionFrames(), f(0, 42, 0));

    ASSERT_EQ(drive->play(f(0, 2, 0), 3000), DeviceError::None);
    ASSERT_EQ(drive->stopAudio(), DeviceError::None);
    // The first stop pauses and the second gives the pause up, so the resume below has nothing to
    // continue.
    ASSERT_EQ(drive->stopAudio(), DeviceError::None);
    EXPECT_FALSE(drive->paused());
    EXPECT_EQ(drive->resumeAudio(), DeviceError::GeneralFailure);
}

TEST_F(CdVirtualDrive, QChannelCountsDownThroughThePregap) {
    // In index 0 the track time is the distance still to go to index 1: 0:20:00 is 2 s before
    // track 2 and 0:21:74 one frame before it. From index 1 it counts up from zero, so 1:01:74 is
    // 0:19:74 into track 3, which starts at 0:42:00.
    struct Case {
        std::int64_t frame;
        std::uint8_t track, index;
        Msf trackTime;
    };
    // Short disc: track 2 starts at 0:22:00, its pregap at 0:20:00; lead-out at 1:02:00.
    const Case cases[] = {
        {f(0, 2, 0), 0x01, 1, {0, 0, 0}},    {f(0, 19, 74), 0x01, 1, {0, 17, 74}},
        {f(0, 20, 0), 0x02, 0, {0, 2, 0}},   {f(0, 21, 74), 0x02, 0, {0, 0, 1}},
        {f(0, 22, 0), 0x02, 1, {0, 0, 0}},   {f(0, 41, 0), 0x03, 0, {0, 1, 0}},
        {f(1, 1, 74), 0x03, 1, {0, 19, 74}},
    };
    for (const Case& c : cases) {
        // The clock stands still in this loop, so the position is exactly the start of the play
        // just given, and each new play replaces the last.
        ASSERT_EQ(drive->play(c.frame, 10), DeviceError::None);
        const QChannelInfo info = q();
        EXPECT_EQ(info.track, c.track) << c.frame;
        EXPECT_EQ(info.index, c.index) << c.frame;
        EXPECT_EQ(info.controlAdr, kControlAudio);
        EXPECT_EQ(info.trackTime.minute, c.trackTime.minute) << c.frame;
        EXPECT_EQ(info.trackTime.second, c.trackTime.second) << c.frame;
        EXPECT_EQ(info.trackTime.frame, c.trackTime.frame) << c.frame;
        // Unlike the track time, the disc time never counts down in a pregap; it is the absolute
        // address split into its three bytes.
        const std::uint32_t absolute = redBookAddress(c.frame);
        EXPECT_EQ(info.discTime.minute, absolute >> 16);
        EXPECT_EQ(info.discTime.second, (absolute >> 8) & 0xFF);
        EXPECT_EQ(info.discTime.frame, absolute & 0xFF);
    }
}

TEST_F(CdVirtualDrive, PlayIntoTheLeadOutStopsThereAndReportsAAh) {
    // The count runs far past the disc, but the lead-out at 1:02:00 is 75 frames away, so the play
    // ends after 1000 ms.
    ASSERT_EQ(drive->play(f(1, 1, 0), 100000), DeviceError::None);
    nowMs = 999;
    EXPECT_TRUE(drive->audioPlaying());
    nowMs = 1000;
    EXPECT_FALSE(drive->audioPlaying());
    const QChannelInfo info = q();
    EXPECT_EQ(info.track, kLeadOutTrack);
    EXPECT_EQ(info.discTime.minute, 1);
    EXPECT_EQ(info.discTime.second, 2);
    EXPECT_EQ(info.discTime.frame, 0);
}

TEST_F(CdVirtualDrive, TrackTwelveIsReportedInBcd) {
    load("demo");
    ASSERT_EQ(drive->play(f(42, 7, 33), 75), DeviceError::None);
    // Track 12 reads 0x12 here, where plain binary would give 0x0C; the times in the same
    // structure are binary.
    EXPECT_EQ(q().track, 0x12);
}

TEST_F(CdVirtualDrive, AudioPlayEndsAtADataTrack) {
    load("enhanced");  // track 5, data, starts at 15:20:00
    // Ten seconds are asked for, but the data track is one second away. The position then rests on
    // its first frame, which is why the Q channel below gives track 5 and the data control.
    ASSERT_EQ(drive->play(f(15, 19, 0), 10 * 75), DeviceError::None);
    nowMs = 1000;
    EXPECT_FALSE(drive->audioPlaying());
    const QChannelInfo info = q();
    EXPECT_EQ(info.track, 0x05);
    EXPECT_EQ(info.controlAdr, kControlData);

    load("mixed");  // track 1 is data: a play from it is over at once
    // Starting on data is no error: the play is accepted and has simply ended already, with the
    // position still in track 1.
    ASSERT_EQ(drive->play(f(0, 2, 0), 75 * 60), DeviceError::None);
    EXPECT_FALSE(drive->audioPlaying());
    EXPECT_EQ(q().track, 0x01);
    // Track 2's pregap is audio, although it follows the data track.
    ASSERT_EQ(drive->play(f(11, 58, 0), 75), DeviceError::None);
    EXPECT_TRUE(drive->audioPlaying());
    EXPECT_EQ(q().track, 0x02);
    EXPECT_EQ(q().index, 0);
}

TEST_F(CdVirtualDrive, PlayRefusals) {
    struct Case {
        std::int64_t start, count;
        DeviceError error;
    };
    const Case cases[] = {
        {f(0, 2, 0), -1, DeviceError::GeneralFailure},
        {f(0, 1, 74), 75, DeviceError::GeneralFailure},  // before the first track
        {f(1, 2, 0), 75, DeviceError::GeneralFailure},   // the lead-out
        {f(0, 2, 0), 0, DeviceError::None},              // accepted, plays nothing
    };
    for (const Case& c : cases) {
        // A running play is set up anew for each case, so that an accepted case, which ends it,
        // can't affect the next one.
        ASSERT_EQ(drive->play(f(0, 30, 0), 750), DeviceError::None);
        EXPECT_EQ(drive->play(c.start, c.count), c.error) << c.start << " " << c.count;
        // A refused play leaves the running one alone; an accepted one replaces it.
        EXPECT_EQ(drive->audioPlaying(), c.error != DeviceError::None);
    }
}

TEST_F(CdVirtualDrive, ClosedTrayWithADiscSpinsUpForASecond) {
    ASSERT_EQ(drive->play(f(0, 2, 0), 750), DeviceError::None);
    ASSERT_EQ(drive->eject(), DeviceError::None);
    EXPECT_FALSE(drive->audioPlaying());
    EXPECT_TRUE(drive->trayOpen());
    // The disc still lies in the open tray, so only the door bit is set; an open tray alone
    // doesn't count as having no disc.
    EXPECT_EQ(drive->deviceStatus() & (kStatusDoorOpen | kStatusNoDisc), kStatusDoorOpen);
    DiskInfo info;
    EXPECT_EQ(drive->diskInfo(info), DeviceError::NotReady);

    // Moving the clock before closing shows that the spin-up is timed from the close, not from the
    // eject at 0 ms.
    nowMs = 5000;
    ASSERT_EQ(drive->closeTray(), DeviceError::None);
    EXPECT_EQ(drive->deviceStatus() & kStatusDoorOpen, 0u);
    nowMs = 5000 + VirtualDrive::kSpinUpMs - 1;
    EXPECT_EQ(drive->diskInfo(info), DeviceError::NotReady);
    EXPECT_EQ(drive->play(f(0, 2, 0), 75), DeviceError::NotReady);
    // Stopping an idle drive succeeds once it is ready, but during the spin-up even that is
    // refused.
    EXPECT_EQ(drive->stopAudio(), DeviceError::NotReady);
    nowMs = 5000 + VirtualDrive::kSpinUpMs;
    ASSERT_EQ(drive->diskInfo(info), DeviceError::None);
    EXPECT_EQ(info.lowestTrack, 1);
    EXPECT_EQ(info.highestTrack, 3);
    EXPECT_EQ(info.leadOut, 0x010200u);
    EXPECT_EQ(drive->positionFrames(), f(0, 2, 0));
    EXPECT_EQ(drive->resumeAudio(), DeviceError::GeneralFailure);  // eject dropped the play

    // Closing a closed tray does not spin the disc up again.
    ASSERT_EQ(drive->closeTray(), DeviceError::None);
    // Checked without moving the clock: a new spin-up would make the drive not ready here.
    EXPECT_TRUE(drive->ready());
}

TEST_F(CdVirtualDrive, LockedDoorKeepsTheTrayShutAndThePlayGoing) {
    ASSERT_EQ(drive->play(f(0, 2, 0), 750), DeviceError::None);
    ASSERT_EQ(drive->lockDoor(true), DeviceError::None);
    // The bit means unlocked, so a locked door shows as zero.
    EXPECT_EQ(drive->deviceStatus() & kStatusDoorUnlocked, 0u);
    EXPECT_EQ(drive->eject(), DeviceError::GeneralFailure);
    EXPECT_FALSE(drive->trayOpen());
    EXPECT_TRUE(drive->audioPlaying());
    ASSERT_EQ(drive->lockDoor(false), DeviceError::None);
    EXPECT_NE(drive->deviceStatus() & kStatusDoorUnlocked, 0u);
    EXPECT_EQ(drive->eject(), DeviceError::None);
    EXPECT_TRUE(drive->trayOpen());
}

TEST_F(CdVirtualDrive, FrontPanelInsertAndRemoveNeedAnOpenTray) {
    // The panel acts on the fixture's own drive, so load() must not replace it while the panel is
    // in use.
    VirtualDrivePanel panel(*drive);
    EXPECT_EQ(failureOf(panel.remove()), "the tray is closed");
    EXPECT_EQ(failureOf(panel.insert("demo")), "the tray is closed");
    ASSERT_TRUE(panel.eject());
    // Into a tray that holds a disc, a disc goes in in place of it, as a hand would swap
    // them; each change of disc is counted, for the player to see with the tray open too.
    const std::uint64_t before = drive->mediaChanges();
    ASSERT_TRUE(panel.insert("demo"));
    EXPECT_EQ(panel.status().disc, "demo");
    // A swap counts as one change, not as a removal plus an insertion.
    EXPECT_EQ(drive->mediaChanges(), before + 1);
    EXPECT_TRUE(panel.remove());
    EXPECT_EQ(drive->mediaChanges(), before + 2);
    EXPECT_EQ(failureOf(panel.remove()), "the tray is empty");
    EXPECT_NE(drive->deviceStatus() & kStatusNoDisc, 0u);
    EXPECT_EQ(failureOf(panel.insert("bogus")), "unknown disc 'bogus'");
    // Refused as well, and the tray stays without a disc.
    EXPECT_FALSE(panel.insert("empty"));
    EXPECT_FALSE(panel.status().disc);

    // Closed and empty: the drive answers its status, nothing else.
    ASSERT_TRUE(panel.close());
    // Well past any spin-up, so the NotReady below comes from the missing disc and not from
    // waiting.
    nowMs = 10000;
    EXPECT_EQ(drive->deviceStatus() & (kStatusDoorOpen | kStatusNoDisc), kStatusNoDisc);
    QChannelInfo info;
    EXPECT_EQ(drive->qChannel(info), DeviceError::NotReady);

    ASSERT_TRUE(panel.eject());
    ASSERT_TRUE(panel.insert("demo"));
    ASSERT_TRUE(panel.close());
    EXPECT_FALSE(panel.status().ready);  // spinning up
    nowMs = 10000 + VirtualDrive::kSpinUpMs;
    DiskInfo disk;
    ASSERT_EQ(drive->diskInfo(disk), DeviceError::None);
    EXPECT_EQ(disk.highestTrack, 12);
    const PanelStatus status = panel.status();
    EXPECT_TRUE(status.ready);
    EXPECT_EQ(status.disc, "demo");
}

TEST_F(CdVirtualDrive, FrontPanelEjectIsRefusedWhileLockedAndShowsThePlay) {
    VirtualDrivePanel panel(*drive);
    ASSERT_EQ(drive->play(f(0, 22, 0), 750), DeviceError::None);
    ASSERT_EQ(drive->lockDoor(true), DeviceError::None);
    nowMs = 2000;
    // The result converts to false on refusal and carries the reason as text.
    const PanelResult refused = panel.eject();
    EXPECT_FALSE(refused);
    EXPECT_EQ(failureOf(refused), "the door is locked");
    PanelStatus status = panel.status();
    EXPECT_TRUE(status.locked);
    EXPECT_FALSE(status.trayOpen);
    EXPECT_EQ(status.audio, AudioMode::Playing);
    // 2000 ms are 150 frames, from 0:22:00 to 0:24:00; the refused eject didn't disturb the play.
    EXPECT_EQ(status.position, f(0, 24, 0));

    ASSERT_EQ(drive->lockDoor(false), DeviceError::None);
    ASSERT_TRUE(panel.eject());
    // The status is a snapshot and has to be fetched again after the eject. The play is dropped to
    // Idle, yet the position reached stays.
    status = panel.status();
    EXPECT_TRUE(status.trayOpen);
    EXPECT_EQ(status.audio, AudioMode::Idle);
    EXPECT_EQ(status.position, f(0, 24, 0));
}

TEST_F(CdVirtualDrive, TrackInfoOutsideTheDiscFails) {
    TrackInfo info;
    // The short disc has tracks 1 to 3, so 0 and 4 are the nearest numbers outside it.
    EXPECT_EQ(drive->trackInfo(0, info), DeviceError::GeneralFailure);
    EXPECT_EQ(drive->trackInfo(4, info), DeviceError::GeneralFailure);
    ASSERT_EQ(drive->trackInfo(3, info), DeviceError::None);
    // 0x2A is 42: track 3 starts at 0:42:00, after its pregap.
    EXPECT_EQ(info.start, 0x002A00u);
    EXPECT_EQ(info.control, kControlAudio);
}

}  // namespace
}  // namespace tondel::platform
