// Hardware drives met through the CD drive test double and the real libcdio code paths: the
// binary starts itself again with the double preloaded, its device node (a link to
// /dev/full), control file and log in a scratch folder of its own (see main below).
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <grp.h>
#include <linux/cdrom.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "hardware/test_double.h"
#include "platform/cdrom/cdrom.h"
#include "platform/cdrom/hardware/cd_device.h"
#include "platform/cdrom/hardware/hardware_cdrom.h"
#include "platform/cdrom/hardware/hardware_drive.h"
#include "platform/cdrom/remote/drive_link.h"
#include "platform/cdrom/remote/remote_drive.h"
#include "platform/drive/drive_requests.h"
#include "support/drive_runtime.h"
#include "support/result_check.h"

namespace tondel::platform {
namespace {

namespace fs = std::filesystem;
using tondel::testing::DriveRuntime;
using tondel::testing::eventually;
using tondel::testing::failureOf;
using tondel::testing::succeeded;
using namespace tondel::testing::hardware;

class HardwareDriveTest : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        control(kDefaultDisc);
        unlockDoor();
        clearLog();
    }
    void TearDown() override { unlockDoor(); }

    static void unlockDoor() {
        const int fd = ::open(node().c_str(), O_RDONLY | O_NONBLOCK);
        if (fd < 0) return;
        ::ioctl(fd, CDROM_LOCKDOOR, 0);
        ::close(fd);
    }

    bool analog() const { return GetParam(); }

    std::unique_ptr<Cdrom> open(std::string& error) {
        return orNull(makeHardwareCdrom({node(), analog() ? PlayMode::Analog : PlayMode::Digital,
                                         ReadMode::Plain, [this] { return nowMs_; }}),
                      error);
    }
    std::unique_ptr<Cdrom> open() {
        std::string error;
        std::unique_ptr<Cdrom> cdrom = open(error);
        EXPECT_NE(cdrom, nullptr) << error;
        return cdrom;
    }

    // Real time passes (the double's analog play runs on it) and the drive's clock with it.
    void wait(std::int64_t ms) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        nowMs_ += ms;
    }
    // Long enough for the drive to look at the device again, and for a digital drive's
    // spin-up after its tray closed.
    void letTheDriveLook() { wait(kWatchMs); }
    void letTheDiscSpinUp() { nowMs_ += 1600; }

    std::int64_t nowMs_ = 1000;
};

std::string modeName(const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "Analog" : "Digital";
}

INSTANTIATE_TEST_SUITE_P(Play, HardwareDriveTest, ::testing::Bool(), modeName);

TEST_P(HardwareDriveTest, TocAndStatusFollowTheDevice) {
    control("tray closed\ndisc 0,13500,27000d,40500\n");
    const auto cdrom = open();
    Drive& drive = *cdrom->drive();
    DiskInfo disk;
    ASSERT_EQ(drive.diskInfo(disk), DeviceError::None);
    EXPECT_EQ(disk.lowestTrack, 1);
    EXPECT_EQ(disk.highestTrack, 3);
    EXPECT_EQ(disk.leadOut, redBookAddress(frameOf(40500)));
    TrackInfo track;
    ASSERT_EQ(drive.trackInfo(2, track), DeviceError::None);
    EXPECT_EQ(track.start, redBookAddress(frameOf(13500)));
    EXPECT_EQ(track.control, kControlAudio);
    ASSERT_EQ(drive.trackInfo(3, track), DeviceError::None);
    EXPECT_EQ(track.control, kControlData);
    EXPECT_EQ(drive.trackInfo(4, track), DeviceError::GeneralFailure);
    EXPECT_EQ(drive.deviceStatus() & (kStatusDoorOpen | kStatusDoorUnlocked | kStatusNoDisc),
              kStatusDoorUnlocked);
    const PanelStatus panel = cdrom->frontPanel()->status();
    EXPECT_TRUE(panel.ready);
    EXPECT_EQ(panel.disc, "the CD in " + node());

    control("tray open\ndisc 0,13500,27000d,40500\n");  // opened by hand at the drive
    letTheDriveLook();
    EXPECT_EQ(drive.deviceStatus() & (kStatusDoorOpen | kStatusNoDisc),
              kStatusDoorOpen | kStatusNoDisc);
    EXPECT_EQ(drive.diskInfo(disk), DeviceError::NotReady);

    control("tray closed\ndisc none\n");
    letTheDriveLook();
    EXPECT_EQ(drive.deviceStatus() & (kStatusDoorOpen | kStatusNoDisc), kStatusNoDisc);
    EXPECT_EQ(drive.diskInfo(disk), DeviceError::NotReady);
    EXPECT_FALSE(cdrom->frontPanel()->status().disc);
}

// The TOC's pre-emphasis bit reaches the disc's tracks, and the play state the audio thread
// de-emphasises from; a data track's same bit (recorded incrementally) is no pre-emphasis.
TEST(HardwareTocTest, ThePreEmphasisBitMarksItsTracksOnly) {
    control("tray closed\ndisc 0,4500p,9000p,13500,18000d,22500\n");
    auto opened = CdDevice::open(node());
    ASSERT_TRUE(opened) << opened.error();
    const std::unique_ptr<CdDevice> device = *std::move(opened);
    const std::optional<Disc> disc = device->readDisc();
    ASSERT_TRUE(disc);
    std::vector<bool> flagged;
    for (const DiscTrack& track : disc->tracks) flagged.push_back(track.preEmphasis);
    EXPECT_EQ(flagged, (std::vector<bool>{false, true, true, false, false}));
    const std::shared_ptr<const FrameSpans> spans = preEmphasisSpans(*disc);
    ASSERT_NE(spans, nullptr);
    ASSERT_EQ(spans->size(), 1u);  // tracks 2 and 3 in one run
    EXPECT_EQ(spans->front().first, disc->tracks[1].start);
    EXPECT_EQ(spans->front().end, disc->tracks[3].start);
}

TEST_P(HardwareDriveTest, EjectIsRefusedWhileLockedAndTheDoorUnlocksAtTheEnd) {
    auto cdrom = open();
    Drive& drive = *cdrom->drive();
    ASSERT_EQ(drive.lockDoor(true), DeviceError::None);
    EXPECT_TRUE(logged("CDROM_LOCKDOOR 1"));
    EXPECT_EQ(drive.deviceStatus() & kStatusDoorUnlocked, 0u);

    // libcdio's own eject would unlock the door and open it: nothing may reach the device.
    clearLog();
    EXPECT_EQ(drive.eject(), DeviceError::GeneralFailure);
    const PanelResult pressed = cdrom->frontPanel()->eject();
    EXPECT_FALSE(pressed.ok());
    EXPECT_EQ(failureOf(pressed), "the door is locked");
    EXPECT_FALSE(logged("CDROMEJECT"));
    EXPECT_FALSE(logged("CDROM_LOCKDOOR 0"));
    EXPECT_EQ(drive.deviceStatus() & kStatusDoorOpen, 0u);

    // Another program holding the drive open: the kernel refuses, and so do we.
    ASSERT_EQ(drive.lockDoor(false), DeviceError::None);
    const int other = ::open(node().c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(other, 0);
    const PanelResult busy = cdrom->frontPanel()->eject();
    ::close(other);
    EXPECT_FALSE(busy.ok());
    EXPECT_EQ(failureOf(busy), "the drive is in use by another program");
    DiskInfo disk;
    letTheDiscSpinUp();
    EXPECT_EQ(drive.diskInfo(disk), DeviceError::None) << "the disc is still in";

    ASSERT_EQ(drive.eject(), DeviceError::None);
    EXPECT_TRUE(logged("CDROMEJECT"));
    EXPECT_NE(drive.deviceStatus() & kStatusDoorOpen, 0u);
    EXPECT_TRUE(cdrom->frontPanel()->status().trayOpen);

    ASSERT_TRUE(cdrom->frontPanel()->close());
    EXPECT_TRUE(logged("CDROMCLOSETRAY"));
    EXPECT_EQ(drive.deviceStatus() & kStatusDoorOpen, 0u);
    letTheDiscSpinUp();
    EXPECT_EQ(drive.diskInfo(disk), DeviceError::None);

    // The lock outlasts a close: the drive takes it off as it goes.
    ASSERT_EQ(drive.lockDoor(true), DeviceError::None);
    clearLog();
    cdrom.reset();
    EXPECT_TRUE(logged("CDROM_LOCKDOOR 0"));
}

// A close of a tray the device shows shut is done without asking the device (a drive that
// cannot pull its tray in would refuse it); one opened by hand since the last look closes.
TEST_P(HardwareDriveTest, CloseAsksTheDeviceOnlyForATrayItShowsOpen) {
    const auto cdrom = open();
    Drive& drive = *cdrom->drive();
    clearLog();
    EXPECT_EQ(drive.closeTray(), DeviceError::None);
    EXPECT_FALSE(logged("CDROMCLOSETRAY")) << logText();
    control("tray open\n");
    EXPECT_EQ(drive.closeTray(), DeviceError::None);
    EXPECT_TRUE(logged("CDROMCLOSETRAY")) << logText();
}

// A lock left on the door by a program that ended without taking it off (one killed, say):
// the drive starts as it reports, unlocked, and an eject opens the tray.
TEST_P(HardwareDriveTest, ALockLeftOnTheDoorIsTakenOffAtTheStart) {
    const int fd = ::open(node().c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ioctl(fd, CDROM_LOCKDOOR, 1), 0);
    ::close(fd);
    ASSERT_TRUE(keptLocked());
    const auto cdrom = open();
    Drive& drive = *cdrom->drive();
    EXPECT_NE(drive.deviceStatus() & kStatusDoorUnlocked, 0u);
    EXPECT_FALSE(keptLocked());
    const PanelResult ejected = cdrom->frontPanel()->eject();
    EXPECT_TRUE(ejected.ok()) << failureOf(ejected);
    EXPECT_NE(drive.deviceStatus() & kStatusDoorOpen, 0u);
}

// A lock set while the tray is open holds once it closes: the drive shows it, and refuses
// the eject, until it is taken off.
TEST_P(HardwareDriveTest, ALockSetWithTheTrayOpenHoldsOnceItCloses) {
    const auto cdrom = open();
    Drive& drive = *cdrom->drive();
    ASSERT_EQ(drive.eject(), DeviceError::None);
    ASSERT_EQ(drive.lockDoor(true), DeviceError::None);
    ASSERT_TRUE(cdrom->frontPanel()->close());
    letTheDiscSpinUp();
    EXPECT_EQ(drive.deviceStatus() & (kStatusDoorOpen | kStatusDoorUnlocked), 0u);
    EXPECT_TRUE(cdrom->frontPanel()->status().locked);
    EXPECT_TRUE(keptLocked());
    EXPECT_EQ(failureOf(cdrom->frontPanel()->eject()), "the door is locked");
    ASSERT_EQ(drive.lockDoor(false), DeviceError::None);
    EXPECT_NE(drive.deviceStatus() & kStatusDoorUnlocked, 0u);
    const PanelResult ejected = cdrom->frontPanel()->eject();
    EXPECT_TRUE(ejected.ok()) << failureOf(ejected);
}

// Close, pressed just after the tray was pulled out by hand, reaches the device.
TEST_P(HardwareDriveTest, ATrayOpenedByHandClosesAtOnceFromThePanel) {
    const auto cdrom = open();
    control(std::string("tray open\n") + "disc 0,4500,9000,13500\n");
    clearLog();
    ASSERT_TRUE(cdrom->frontPanel()->close());
    EXPECT_TRUE(logged("CDROMCLOSETRAY"));
    EXPECT_EQ(cdrom->drive()->deviceStatus() & kStatusDoorOpen, 0u);
}

TEST_P(HardwareDriveTest, ADiscChangedWhilePlayingStopsThePlayAndItsTocIsRead) {
    const auto cdrom = open();
    Drive& drive = *cdrom->drive();
    ASSERT_EQ(drive.play(frameOf(0), 3000), DeviceError::None);
    EXPECT_TRUE(drive.audioPlaying());

    control("tray closed\ndisc 0,9000,18000\n");
    letTheDriveLook();
    EXPECT_FALSE(drive.audioPlaying());
    letTheDiscSpinUp();
    DiskInfo disk;
    ASSERT_EQ(drive.diskInfo(disk), DeviceError::None);
    EXPECT_EQ(disk.highestTrack, 2);
    EXPECT_EQ(disk.leadOut, redBookAddress(frameOf(18000)));

    // The tray opened at the drive while it plays.
    ASSERT_EQ(drive.play(frameOf(0), 3000), DeviceError::None);
    control("tray open\ndisc 0,9000,18000\n");
    letTheDriveLook();
    EXPECT_FALSE(drive.audioPlaying());
    EXPECT_NE(drive.deviceStatus() & kStatusDoorOpen, 0u);
}

// The drive's own play: the position is what its sub-channel says.
class AnalogDriveTest : public HardwareDriveTest {};
INSTANTIATE_TEST_SUITE_P(Play, AnalogDriveTest, ::testing::Values(true), modeName);

std::int64_t discFrame(const QChannelInfo& q) {
    return msfFrames(q.discTime.minute, q.discTime.second, q.discTime.frame);
}

TEST_P(AnalogDriveTest, PlayPauseResumeAndStopFollowTheSubchannel) {
    const auto cdrom = open();
    Drive& drive = *cdrom->drive();
    const std::int64_t start = frameOf(4500);  // track 2, 1:02:00
    ASSERT_EQ(drive.play(start, 750), DeviceError::None);
    EXPECT_TRUE(logged("CDROMPLAYMSF 1:2:0-1:12:0"));
    EXPECT_TRUE(drive.audioPlaying());
    // Its next event is the play's end, 10 s on (a sub-channel reading may come a frame or
    // two late).
    const std::optional<std::int64_t> event = drive.msUntilEvent();
    ASSERT_TRUE(event);
    EXPECT_GT(*event, 9'900);
    EXPECT_LE(*event, 10'000);

    wait(400);
    QChannelInfo q;
    ASSERT_EQ(drive.qChannel(q), DeviceError::None);
    EXPECT_EQ(q.track, 0x02);
    EXPECT_GE(discFrame(q), start + 15);  // 30 frames in 400 ms, with room for a slow machine
    EXPECT_LE(discFrame(q), start + 150);
    EXPECT_TRUE(logged("CDROMSUBCHNL"));

    ASSERT_EQ(drive.stopAudio(), DeviceError::None);
    EXPECT_TRUE(logged("CDROMPAUSE"));
    EXPECT_FALSE(drive.audioPlaying());
    AudioStatusInfo status;
    ASSERT_EQ(drive.audioStatus(status), DeviceError::None);
    EXPECT_TRUE(status.paused);
    ASSERT_EQ(drive.qChannel(q), DeviceError::None);
    const std::int64_t pausedAt = discFrame(q);
    wait(300);
    ASSERT_EQ(drive.qChannel(q), DeviceError::None);
    EXPECT_EQ(discFrame(q), pausedAt);

    ASSERT_EQ(drive.resumeAudio(), DeviceError::None);
    EXPECT_TRUE(logged("CDROMRESUME"));
    EXPECT_TRUE(drive.audioPlaying());
    wait(200);
    ASSERT_EQ(drive.qChannel(q), DeviceError::None);
    EXPECT_GT(discFrame(q), pausedAt);

    ASSERT_EQ(drive.stopAudio(), DeviceError::None);
    ASSERT_EQ(drive.stopAudio(), DeviceError::None);
    EXPECT_TRUE(logged("CDROMSTOP"));
    ASSERT_EQ(drive.audioStatus(status), DeviceError::None);
    EXPECT_FALSE(status.paused);
    EXPECT_FALSE(drive.audioPlaying());
    EXPECT_EQ(drive.resumeAudio(), DeviceError::GeneralFailure);
}

// The unlock reaches the drive while it plays (libcdio's handle open for the play): its
// own eject button, refused while the door is locked, opens the tray after it.
TEST_P(AnalogDriveTest, AnUnlockWhilePlayingFreesTheDrivesOwnButton) {
    const auto cdrom = open();
    Drive& drive = *cdrom->drive();
    ASSERT_EQ(drive.play(frameOf(0), 750), DeviceError::None);
    ASSERT_EQ(drive.lockDoor(true), DeviceError::None);
    control(std::string(kDefaultDisc) + "button eject\n");
    letTheDriveLook();
    EXPECT_TRUE(logged("BUTTON eject -> door held"));
    EXPECT_EQ(drive.deviceStatus() & kStatusDoorOpen, 0u);
    ASSERT_EQ(drive.lockDoor(false), DeviceError::None);
    EXPECT_NE(drive.deviceStatus() & kStatusDoorUnlocked, 0u);
    EXPECT_FALSE(logged("CDROM_LOCKDOOR 0 -> EBUSY"));
    control(std::string(kDefaultDisc) + "# pressed again\nbutton eject\n");
    letTheDriveLook();
    EXPECT_NE(drive.deviceStatus() & kStatusDoorOpen, 0u) << logText();
}

// The drive's own play stops before the tray opens, not left running into the eject.
TEST_P(AnalogDriveTest, AnEjectStopsThePlayFirst) {
    const auto cdrom = open();
    Drive& drive = *cdrom->drive();
    ASSERT_EQ(drive.play(frameOf(4500), 750), DeviceError::None);
    clearLog();
    ASSERT_EQ(drive.eject(), DeviceError::None);
    const std::string log = logText();
    const std::size_t stopped = log.find("CDROMSTOP");
    ASSERT_NE(stopped, std::string::npos) << log;
    EXPECT_LT(stopped, log.find("CDROMEJECT")) << log;
}

TEST_P(AnalogDriveTest, TheMixersCdLevelIsTheDrivesVolume) {
    DriveHolding holding([this] { return nowMs_; }, open());
    followMixer(holding);
    EXPECT_TRUE(logged("CDROMVOLCTRL 255,255,0,0"));
    // The CD register (28h) at 8 left (-28 dB, a gain of 0.04) and 15 right.
    answerRequest(holding, makeMessage(MessageKind::PortWrite, {4, 0x28}));
    answerRequest(holding, makeMessage(MessageKind::PortWrite, {5, 0x8F}));
    EXPECT_TRUE(logged("CDROMVOLCTRL 10,255,0,0"));
}

// A drive whose sound we play is heard at the mixer chip's levels: the device's own volume,
// which would scale its headphone socket, is left alone.
TEST_P(HardwareDriveTest, OnlyADriveThatPlaysByItselfTakesTheMixersLevelsAsItsVolume) {
    DriveHolding holding([this] { return nowMs_; }, open());
    EXPECT_EQ(holding.cdrom->driveVolume() != nullptr, analog());
    answerRequest(holding, makeMessage(MessageKind::PortWrite, {4, 0x28}));
    answerRequest(holding, makeMessage(MessageKind::PortWrite, {5, 0x8F}));
    EXPECT_EQ(logged("CDROMVOLCTRL 10,255,0,0"), analog()) << logText();
}

// Sends the drive's process a signal; false when there is none to send it to (kill(0, ...)
// would signal this test's whole process group).
bool signalDrive(const DriveRuntime& runtime, int signal) {
    const pid_t pid = runtime.drivePid();
    return pid > 0 && ::kill(pid, signal) == 0;
}

// What a user meets when the device cannot be used: one line each. The node is the double's
// link to /dev/full, root's group's and open to all: no group to join.
TEST(HardwareDriveErrors, EachReasonIsOneLineAUserCanActOn) {
    struct stat info {};
    ASSERT_EQ(::stat(node().c_str(), &info), 0);
    ASSERT_EQ(info.st_gid, 0U);
    struct Case {
        std::string control;
        std::string device;
        std::string error;
    };
    const Case cases[] = {
        {"openerror EACCES", node(),
         "no permission to open " + node() +
             ": no group of users may open it (group root, mode 0666): ask the machine's "
             "administrator for access"},
        // Played digitally, a disc whose audio cannot be read at all.
        {"readerror 0-13499", node(),
         node() + ": cannot read the disc's audio (Could not read any data from drive)"},
        {"openerror ENOENT", node(), "no such device: " + node()},
        {"openerror ENXIO", node(), "no drive answers at " + node() + " (no such device)"},
        {"openerror EBUSY", node(), node() + " is busy: another program is using the drive"},
        {"notcdrom", node(), node() + " is not a CD drive"},
        {"", "/dev/null", "/dev/null is not a CD drive"},
        {"", "/nonexistent/cdrom", "no such device: /nonexistent/cdrom"},
    };
    for (const Case& c : cases) {
        control(std::string(kDefaultDisc) + c.control + "\n");
        std::string error;
        EXPECT_EQ(orNull(makeHardwareCdrom({c.device, {}, {}, [] { return 0; }}), error), nullptr)
            << c.control;
        EXPECT_EQ(error, c.error);
    }
    control(kDefaultDisc);
}

// Through the drive's process, as the player meets it: the reason comes from the drive.
TEST(HardwareDriveProcess, TheDrivesReasonReachesThePlayerAndADriveServingAnotherIsNamed) {
    const DriveRuntime runtime;
    CdromSettings settings{"demo", tondel::testing::nowMs, false, {"none", ""}};
    std::string error;
    control(std::string(kDefaultDisc) + "openerror EBUSY\n");
    EXPECT_EQ(orNull(makeCdrom(node(), settings), error), nullptr);
    EXPECT_EQ(error, node() + " is busy: another program is using the drive");
    EXPECT_TRUE(eventually([&] { return runtime.drivePid() == 0; })) << "it ends once it said why";

    control(kDefaultDisc);
    {
        const auto player = orNull(makeCdrom(node(), settings), error);
        ASSERT_NE(player, nullptr) << error;
        DiskInfo disk;
        ASSERT_EQ(player->drive()->diskInfo(disk), DeviceError::None);
        EXPECT_EQ(disk.highestTrack, 3);
        // The node's other name is the same drive; a player without --cdrom takes it over.
        const auto same = orNull(makeCdrom(fs::read_symlink(node()).string(), settings), error);
        ASSERT_NE(same, nullptr) << error;
        EXPECT_TRUE(same->exitNotes()->notes().empty());
        // Asked to play otherwise, a player has the stopped drive started anew to play so;
        // a drive in use is left as it is, and the player says why it cannot start.
        const pid_t digital = runtime.drivePid();
        CdromSettings analog = settings;
        analog.play = PlayMode::Analog;
        analog.playGiven = true;
        const auto other = orNull(makeCdrom(node(), analog), error);
        ASSERT_NE(other, nullptr) << error;
        EXPECT_NE(runtime.drivePid(), digital);
        EXPECT_TRUE(other->exitNotes()->notes().empty());
        ASSERT_EQ(other->drive()->diskInfo(disk), DeviceError::None);
        ASSERT_EQ(other->drive()->play(150, 75 * 10), DeviceError::None);
        CdromSettings paranoia = settings;
        paranoia.read = ReadMode::Paranoia;
        paranoia.playGiven = true;
        EXPECT_EQ(orNull(makeCdrom(node(), paranoia), error), nullptr);
        EXPECT_EQ(error,
                  "--play digital --read paranoia: the running drive plays --play analog and is "
                  "in use (tondel-drive off ends it)");
        EXPECT_NE(orNull(makeCdrom(node(), settings), error), nullptr)
            << error;  // not asked: as it is
        EXPECT_NE(orNull(makeCdrom("virtual", settings), error), nullptr) << error;
        EXPECT_EQ(orNull(makeCdrom("/dev/zero", settings), error), nullptr);
        EXPECT_EQ(error,
                  "the drive process serves " + node() + " already (tondel-drive off ends it)");
    }
    ASSERT_TRUE(signalDrive(runtime, SIGTERM));
    ASSERT_TRUE(eventually([&] { return runtime.drivePid() == 0; }));
    ASSERT_NE(orNull(makeCdrom("virtual", settings), error), nullptr) << error;
    EXPECT_EQ(orNull(makeCdrom(node(), settings), error), nullptr);
    EXPECT_EQ(error,
              "the drive process serves the virtual drive already (tondel-drive off ends it)");
}

// A drive killed with its door locked leaves the kernel's lock on; the next drive takes it
// off, as it reports, and ejects.
TEST(HardwareDriveProcess, ALockLeftByAKilledDriveIsTakenOffByTheNext) {
    const DriveRuntime runtime;
    control(kDefaultDisc);
    CdromSettings settings{"demo", tondel::testing::nowMs, false, {"none", ""}};
    std::string error;
    {
        const auto player = orNull(makeCdrom(node(), settings), error);
        ASSERT_NE(player, nullptr) << error;
        ASSERT_EQ(player->drive()->lockDoor(true), DeviceError::None);
        ASSERT_TRUE(signalDrive(runtime, SIGKILL));
        ASSERT_TRUE(eventually([&] { return runtime.drivePid() == 0; }));
    }
    EXPECT_TRUE(keptLocked()) << "the kernel keeps a lock past the last close";
    // A player meeting the killed drive's socket may be answered before the new drive is up.
    std::unique_ptr<Cdrom> player;
    ASSERT_TRUE(eventually([&] {
        return (player = orNull(makeCdrom(node(), settings), error)) != nullptr;
    })) << error;
    EXPECT_NE(player->drive()->deviceStatus() & kStatusDoorUnlocked, 0u);
    EXPECT_FALSE(keptLocked());
    EXPECT_EQ(player->drive()->eject(), DeviceError::None);
}

// A disc whose audio cannot be read, put in while the drive runs, plays as silence, and the
// drive's status says why; the next disc that reads plays again.
TEST(HardwareDriveStatus, ADiscThatCannotBeReadSaysWhyItIsSilent) {
    control(kDefaultDisc);
    std::int64_t nowMs = 1000;
    std::string error;
    DriveHolding holding([&] { return nowMs; },
                         orNull(makeHardwareCdrom({node(), {}, {}, [&] { return nowMs; }}), error));
    ASSERT_EQ(error, "");
    holding.soundNote = "sound to nowhere";
    EXPECT_EQ(holding.panel.status().silentWhy, "");
    control("tray closed\ndisc 0,3000,6000\nreaderror 0-5999\n");
    nowMs += 2 * kWatchMs;
    const std::string why =
        node() + ": cannot read the disc's audio (Could not read any data from drive)";
    EXPECT_EQ(holding.panel.status().silentWhy, why);
    EXPECT_NE(statusLine(holding).find("; silent: " + why + "; master "), std::string::npos)
        << statusLine(holding);
    control(kDefaultDisc);
    nowMs += 2 * kWatchMs;
    EXPECT_EQ(holding.panel.status().silentWhy, "");
    EXPECT_NE(statusLine(holding).find("; sound to nowhere; "), std::string::npos);
    // Played digitally, a disc of data alone is no fault: there is nothing to play.
    control("tray closed\ndisc 0d,4500\n");
    EXPECT_NE(orNull(makeHardwareCdrom({node(), {}, {}, [] { return 0; }}), error), nullptr)
        << error;
    control(kDefaultDisc);
}

// The drive told the player of a change within `withinMs`, as the player's wait would see it.
bool toldWithin(DriveLink& player, int withinMs) {
    pollfd watched{player.descriptor(), POLLIN, 0};
    return ::poll(&watched, 1, withinMs) == 1 && player.takeNotices();
}

// A player sleeping in front of a stopped hardware drive is not asking; the drive's process
// looks at the device for it and tells it when the tray is opened by hand, and again when
// it is pushed back in.
TEST(HardwareDriveProcess, AChangeMadeAtTheDriveIsToldToThePlayers) {
    const DriveRuntime runtime;
    control(kDefaultDisc);
    DriveLink player(DriveLinkSettings{
        runtime.place, "", {"--cdrom", node(), "--audio", "none"}, true, tondel::testing::nowMs});
    std::string error;
    ASSERT_TRUE(succeeded(player.open()));
    const auto told = [&](int withinMs) { return toldWithin(player, withinMs); };
    EXPECT_FALSE(told(1500)) << "nothing changed, nothing is told";
    control("tray open\n");
    EXPECT_TRUE(told(3000)) << "the tray opened at the drive";
    control(kDefaultDisc);
    EXPECT_TRUE(told(3000)) << "the tray pushed back in";
    // A disc changed with the tray closed (a changer) is counted as a change of disc, which
    // the player's CD extension shows as the door opening and closing.
    RemoteDrive drive(player);
    DiskInfo disk;
    ASSERT_TRUE(eventually([&] { return drive.diskInfo(disk) == DeviceError::None; }));
    EXPECT_EQ(disk.highestTrack, 3);
    const std::uint64_t before = drive.mediaChanges();
    control("tray closed\ndisc 0,4500,9000\n");
    EXPECT_TRUE(told(3000)) << "the disc changed at the drive";
    ASSERT_TRUE(eventually([&] { return drive.diskInfo(disk) == DeviceError::None; }));
    EXPECT_EQ(disk.highestTrack, 2);
    EXPECT_NE(drive.mediaChanges(), before);
    control(kDefaultDisc);
}

// The drive plays by itself on its own clock: a player follows the play from its anchor
// without asking, and the drive's process, looking at the device, tells it when the play
// strays from where the anchor counts it to be (here the drive's own skip button).
TEST(HardwareDriveProcess, AnAnalogPlayIsFollowedFromItsAnchorUntilItStrays) {
    const DriveRuntime runtime;
    control(kDefaultDisc);
    DriveLink player(DriveLinkSettings{runtime.place,
                                       "",
                                       {"--cdrom", node(), "--audio", "none", "--play", "analog"},
                                       true,
                                       tondel::testing::nowMs});
    std::string error;
    ASSERT_TRUE(succeeded(player.open()));
    RemoteDrive drive(player);
    const auto told = [&](int withinMs) { return toldWithin(player, withinMs); };
    const std::int64_t track2 = frameOf(4500);
    ASSERT_EQ(drive.play(track2, 75 * 60), DeviceError::None);
    QChannelInfo q;
    ASSERT_EQ(drive.qChannel(q), DeviceError::None);
    const std::int64_t first = discFrame(q);
    EXPECT_FALSE(told(2500)) << "playing on as its anchor says, nothing is told";
    // 2.5 s at 75 frames a second, worked out in the player: the drive's process, stopped,
    // could not have answered.
    ASSERT_TRUE(signalDrive(runtime, SIGSTOP));
    const DeviceError answered = drive.qChannel(q);
    ASSERT_TRUE(signalDrive(runtime, SIGCONT));
    ASSERT_EQ(answered, DeviceError::None);
    EXPECT_NEAR(static_cast<double>(discFrame(q) - first), 187, 15);

    control(std::string(kDefaultDisc) + "skip 1500\n");
    EXPECT_TRUE(told(3000)) << "the play jumped at the drive";
    ASSERT_EQ(drive.qChannel(q), DeviceError::None);
    EXPECT_GE(discFrame(q) - first, 1500 + 187);
    EXPECT_LE(discFrame(q) - first, 1500 + 187 + 300);
    control(kDefaultDisc);
}

// How often the drive's process has gone to sleep: its main thread's voluntary switches.
long driveSleeps(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                         "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("voluntary_ctxt_switches:")) return std::stol(line.substr(24));
    }
    return -1;
}

// A player connected to the drive's process of a hardware drive on the double, asking nothing.
struct SleepingPlayer {
    explicit SleepingPlayer(const DriveRuntime& runtime)
        : link(DriveLinkSettings{runtime.place,
                                 "",
                                 {"--cdrom", node(), "--audio", "none"},
                                 true,
                                 tondel::testing::nowMs}) {
        std::string error;
        EXPECT_TRUE(succeeded(link.open()));
    }
    // How long until the drive tells of a change; nullopt when it did not within `limitMs`.
    std::optional<std::int64_t> toldWithin(int limitMs) {
        const auto start = std::chrono::steady_clock::now();
        pollfd watched{link.descriptor(), POLLIN, 0};
        if (::poll(&watched, 1, limitMs) != 1 || !link.takeNotices()) return std::nullopt;
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - start)
            .count();
    }
    // The drive process's sleeps over `ms` of a player asking nothing.
    long sleepsOver(const DriveRuntime& runtime, int ms) {
        const long before = driveSleeps(runtime.drivePid());
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return driveSleeps(runtime.drivePid()) - before;
    }
    DriveLink link;
};

// Where the kernel announces media changes, the drive's process sleeps on them: a tray opened
// by hand reaches the player at once, and the watch wakes only at its long fallback interval.
TEST(HardwareDriveProcess, TheKernelsMediaEventsBringAChangeAtOnceToADriveThatSleeps) {
    const DriveRuntime runtime;
    control(kDefaultDisc);
    clearLog();
    SleepingPlayer player(runtime);
    EXPECT_TRUE(logged("UEVENT socket"));
    EXPECT_FALSE(player.toldWithin(300)) << "nothing changed, nothing is told";
    EXPECT_LE(player.sleepsOver(runtime, 2500), 1) << "no look once a second";
    control("tray open\n");
    const std::optional<std::int64_t> opened = player.toldWithin(3000);
    ASSERT_TRUE(opened) << "the tray opened at the drive";
    EXPECT_LT(*opened, 500);
    control(kDefaultDisc);
    const std::optional<std::int64_t> closed = player.toldWithin(3000);
    ASSERT_TRUE(closed) << "the tray pushed back in";
    EXPECT_LT(*closed, 500);
    // Just after a request had the drive look, the announcement still makes it look again.
    RemoteDrive drive(player.link);
    EXPECT_EQ(drive.deviceStatus() & kStatusDoorOpen, 0u);
    control("tray open\n");
    const std::optional<std::int64_t> reopened = player.toldWithin(3000);
    ASSERT_TRUE(reopened) << "the tray opened just after a look";
    EXPECT_LT(*reopened, 500);
    control(kDefaultDisc);
    EXPECT_TRUE(player.toldWithin(3000));
    control(std::string(kDefaultDisc) + "readerror 1\n");
    EXPECT_FALSE(player.toldWithin(500)) << "a control change that moves nothing is not told";
}

// The virtual drive changes only when asked, so its set-up has no media watch: the drive's
// process, with a player connected that asks nothing, does not wake to look at it.
TEST(HardwareDriveProcess, ADriveWithoutAMediaWatchIsNotLookedAt) {
    const DriveRuntime runtime;
    DriveLink player(
        DriveLinkSettings{runtime.place, "", {"--audio", "none"}, true, tondel::testing::nowMs});
    ASSERT_TRUE(succeeded(player.open()));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // past the drive's start
    const long before = driveSleeps(runtime.drivePid());
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));
    EXPECT_LE(driveSleeps(runtime.drivePid()) - before, 1) << "no look once a second";
}

// Where the kernel does not poll the disk, the watch still looks once a second.
TEST(HardwareDriveProcess, WithoutTheKernelsPollTheWatchLooksEverySecond) {
    const DriveRuntime runtime;
    control(std::string(kDefaultDisc) + "kernelpoll off\n");
    clearLog();
    SleepingPlayer player(runtime);
    EXPECT_FALSE(logged("UEVENT socket")) << "the drive does not listen for what will not come";
    EXPECT_GE(player.sleepsOver(runtime, 2500), 2) << "it looks once a second";
    control("tray open\nkernelpoll off\n");
    EXPECT_TRUE(player.toldWithin(3000)) << "the tray opened at the drive";
    control(kDefaultDisc);
}

// A change another player's request came upon is told to the players that did not ask.
TEST(HardwareDriveProcess, AChangeOnePlayerAskedIntoIsToldToTheOthers) {
    const DriveRuntime runtime;
    control(kDefaultDisc);
    const DriveLinkSettings settings{
        runtime.place, "", {"--cdrom", node(), "--audio", "none"}, true, tondel::testing::nowMs};
    DriveLink asking(settings);
    DriveLink sleeping(settings);
    std::string error;
    ASSERT_TRUE(succeeded(asking.open()));
    ASSERT_TRUE(succeeded(sleeping.open()));
    RemoteDrive drive(asking);
    ASSERT_EQ(drive.deviceStatus() & kStatusDoorOpen, 0u);
    control("tray open\n");
    ASSERT_TRUE(eventually([&] { return (drive.deviceStatus() & kStatusDoorOpen) != 0; }));
    pollfd watched{sleeping.descriptor(), POLLIN, 0};
    EXPECT_EQ(::poll(&watched, 1, 3000), 1);
    EXPECT_TRUE(sleeping.takeNotices());
}

}  // namespace
}  // namespace tondel::platform
