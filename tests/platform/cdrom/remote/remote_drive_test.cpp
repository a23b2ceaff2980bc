// The player's side of the drive process, with a real tondel-drive started on demand from
// the test's own folder: the same answers as the in-process drive, the mixer's levels held
// by the drive, a panel press seen by a player at once, a drive killed mid-play and the
// fresh one started in its place, and no new drive after "off".
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include "platform/cdrom/cdrom.h"
#include "platform/cdrom/disc/disc_answers.h"
#include "platform/cdrom/remote/drive_link.h"
#include "platform/cdrom/remote/remote_drive.h"
#include "platform/cdrom/virtual/builtin_discs.h"
#include "platform/cdrom/virtual/virtual_drive.h"
#include "platform/console/terminal/terminal_front_end.h"
#include "platform/drive_protocol/packet_socket.h"
#include "player/player.h"
#include "support/drive_runtime.h"
#include "support/image_files.h"
#include "support/pty.h"
#include "support/result_check.h"

namespace {

using namespace tondel::platform;
using namespace std::chrono_literals;
using tondel::testing::DriveRuntime;
using tondel::testing::eventually;
using tondel::testing::failureOf;
using tondel::testing::nowMs;
using tondel::testing::succeeded;

std::unique_ptr<Cdrom> playerCdrom(const std::string& disc = "demo",
                                   const std::string& audio = "none") {
    auto cdrom = makeCdrom("virtual", CdromSettings{disc, nowMs, true, *parseAudioSetting(audio)});
    if (!cdrom) {
        ADD_FAILURE() << cdrom.error();
        return nullptr;
    }
    return std::move(*cdrom);
}

DriveLink panelLink(const DriveRuntime& runtime) {
    return DriveLink(DriveLinkSettings{runtime.place, "", {}, false, nowMs});
}

TEST(DriveProcess, AnswersAsTheInProcessDriveDoes) {
    DriveRuntime runtime;
    auto cdrom = playerCdrom("mixed");
    VirtualDrive local([] { return 0; }, builtInDisc("mixed"));
    Drive& remote = *cdrom->drive();
    EXPECT_EQ(remote.deviceStatus(), local.deviceStatus());
    DiskInfo a, b;
    ASSERT_EQ(remote.diskInfo(a), local.diskInfo(b));
    EXPECT_EQ(a.lowestTrack, b.lowestTrack);
    EXPECT_EQ(a.highestTrack, b.highestTrack);
    EXPECT_EQ(a.leadOut, b.leadOut);
    for (int track = 0; track <= b.highestTrack + 1; ++track) {
        TrackInfo x, y;
        EXPECT_EQ(remote.trackInfo(track, x), local.trackInfo(track, y)) << track;
        EXPECT_EQ(x.start, y.start) << track;
        EXPECT_EQ(x.control, y.control) << track;
    }
    // A play on the data track is refused alike; one on track 2 plays, with its busy bit.
    EXPECT_EQ(remote.play(150, 750), local.play(150, 750));
    const std::int64_t track2 = 12 * 60 * 75;
    ASSERT_EQ(remote.play(track2, 750), DeviceError::None);
    EXPECT_TRUE(remote.audioPlaying());
    QChannelInfo q;
    ASSERT_EQ(remote.qChannel(q), DeviceError::None);
    EXPECT_EQ(q.track, 0x02);
    ASSERT_EQ(remote.stopAudio(), DeviceError::None);
    AudioStatusInfo status;
    ASSERT_EQ(remote.audioStatus(status), DeviceError::None);
    EXPECT_TRUE(status.paused);
    EXPECT_FALSE(remote.audioPlaying());
    EXPECT_EQ(remote.play(-1, 5), DeviceError::GeneralFailure);  // checked before the drive
    EXPECT_EQ(remote.play(track2, std::int64_t{1} << 40), DeviceError::GeneralFailure);
}

// The player sets itself up while its drive starts: the set-up returns without waiting, and
// the first request waits for the drive instead, here with no await between.
TEST(DriveProcess, ADriveStartedWithoutWaitingAnswersTheFirstRequest) {
    DriveRuntime runtime;
    CdromSettings settings{"short", nowMs, true, {"none", ""}};
    settings.awaitLater = true;
    auto made = makeCdrom("virtual", settings);
    ASSERT_TRUE(made) << made.error();
    const std::unique_ptr<Cdrom>& cdrom = *made;
    DiskInfo remote, local;
    ASSERT_EQ(cdrom->drive()->diskInfo(remote), DeviceError::None);
    VirtualDrive([] { return 0; }, builtInDisc("short")).diskInfo(local);
    EXPECT_EQ(remote.highestTrack, local.highestTrack);
    EXPECT_EQ(remote.leadOut, local.leadOut);
    ASSERT_NE(cdrom->awaitedDrive(), nullptr);
    const Done awaited = cdrom->awaitedDrive()->await();
    EXPECT_TRUE(awaited) << (awaited ? "" : awaited.error());
}

// A drive's program that cannot be run is said at once, not after the wait for its answer.
TEST(DriveProcess, ADriveProgramThatCannotRunIsSaidAtOnce) {
    DriveRuntime runtime;
    DriveLink link(
        DriveLinkSettings{runtime.place, runtime.folder() + "/no-such-drive", {}, true, nowMs});
    EXPECT_EQ(failureOf(link.connectOrStart()),
              "cannot start tondel-drive: No such file or directory");
}

TEST(DriveProcess, TheMixerLevelsLiveInTheDriveAndOutlastThePlayer) {
    DriveRuntime runtime;
    {
        auto cdrom = playerCdrom();
        ASSERT_NE(cdrom->forwardedMixer(), nullptr);
        // The drive's own process watches its medium and sets its volume, not the player.
        EXPECT_EQ(cdrom->mediaWatch(), nullptr);
        EXPECT_EQ(cdrom->driveVolume(), nullptr);
        PortDevice& ports = cdrom->forwardedMixer()->ports(0x220);
        ports.writePort(0x224, 0x22);
        ports.writePort(0x225, 0x9A);
    }
    auto again = playerCdrom();
    ASSERT_NE(again->forwardedMixer(), nullptr);
    PortDevice& ports = again->forwardedMixer()->ports(0x220);
    ports.writePort(0x224, 0x22);
    EXPECT_EQ(ports.readPort(0x225), 0x9A);
    DriveLink panel = panelLink(runtime);
    std::string error;
    ASSERT_TRUE(succeeded(panel.open()));
    EXPECT_NE(RemotePanel(panel).statusLine()->find("master 9/15 10/15, CD 15/15 15/15"),
              std::string::npos);
}

TEST(DriveProcess, APlayerHearsOfAPanelPressAtOnceAndSeesItsEffect) {
    DriveRuntime runtime;
    DriveLink player(DriveLinkSettings{runtime.place, "", {"--disc", "short"}, true, nowMs});
    std::string error;
    ASSERT_TRUE(succeeded(player.open()));
    EXPECT_TRUE(player.startedDrive());
    RemoteDrive drive(player);
    DriveLink panelSide = panelLink(runtime);
    ASSERT_TRUE(succeeded(panelSide.open()));
    RemotePanel panel(panelSide);

    ASSERT_TRUE(panel.eject());
    pollfd watched{player.descriptor(), POLLIN, 0};
    EXPECT_EQ(::poll(&watched, 1, 1000), 1);  // the player's wait would wake for it
    EXPECT_TRUE(player.takeNotices());
    EXPECT_NE(drive.deviceStatus() & kStatusDoorOpen, 0u);

    // A path the message cannot carry is refused before it is sent, with why.
    const PanelResult tooLong = panel.insert("/" + std::string(kMaxText, 'd'));
    EXPECT_FALSE(tooLong);
    EXPECT_EQ(failureOf(tooLong), "the disc's path is too long (4097 bytes, at most 4096)");
    // The way the man page gives to change a disc: eject, insert, close.
    ASSERT_TRUE(panel.insert("demo"));
    ASSERT_TRUE(panel.close());
    EXPECT_EQ(panel.status().disc, "demo");
    EXPECT_EQ(drive.deviceStatus() & kStatusDoorOpen, 0u);
    DiskInfo info;
    EXPECT_EQ(drive.diskInfo(info), DeviceError::NotReady);  // still spinning up
    ASSERT_TRUE(eventually([&] { return drive.diskInfo(info) == DeviceError::None; }));
    EXPECT_EQ(info.highestTrack, 12);
}

// The window title of a player whose drive is in another process names what plays, as one
// holding the drive itself does: the sheet's titles and the track cross the socket.
TEST(DriveProcess, ThePanelStatusCarriesTheSheetsTitlesAndTheTrack) {
    DriveRuntime runtime;
    tondel::testing::ImageFolder folder;
    folder.write("album.bin", tondel::testing::knownPcm(1, 8 * 75));
    const std::string sheet = folder.write("album.cue",
                                           "TITLE \"Album\"\nPERFORMER \"Band\"\n"
                                           "FILE \"album.bin\" BINARY\n"
                                           "  TRACK 01 AUDIO\n    TITLE \"Intro\"\n"
                                           "    INDEX 01 00:00:00\n"
                                           "  TRACK 02 AUDIO\n    TITLE \"Song\"\n"
                                           "    PERFORMER \"Singer\"\n    INDEX 01 00:04:00\n");
    auto cdrom = playerCdrom(sheet);
    ASSERT_NE(cdrom, nullptr);
    FrontPanel& panel = *cdrom->frontPanel();
    PanelStatus status = panel.status();
    EXPECT_EQ(status.discTitle, "Album");
    EXPECT_EQ(status.discPerformer, "Band");
    EXPECT_EQ(status.track, 1);
    EXPECT_EQ(status.trackTitle, "Intro");
    EXPECT_EQ(status.trackPerformer, "");

    ASSERT_EQ(cdrom->drive()->play(150 + 4 * 75 + 10, 75), DeviceError::None);
    status = panel.status();
    EXPECT_EQ(status.track, 2);
    EXPECT_EQ(status.trackTitle, "Song");
    EXPECT_EQ(status.trackPerformer, "Singer");
    EXPECT_EQ(status.disc, sheet);
    // The status line the drive's own command line prints is that line alone.
    DriveLink link = panelLink(runtime);
    std::string error;
    ASSERT_TRUE(succeeded(link.open()));
    const std::optional<std::string> line = RemotePanel(link).statusLine();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->find('\n'), std::string::npos) << *line;
    EXPECT_EQ(line->rfind("disc " + sheet + ", tray closed", 0), 0u) << *line;
}

// A sheet's file found by another name is said on the status line, after the disc's name.
TEST(DriveProcess, TheStatusLineSaysASheetsFileWasFoundByAnotherName) {
    DriveRuntime runtime;
    tondel::testing::ImageFolder folder;
    folder.write("album.bin", tondel::testing::knownPcm(1, 75));
    const std::string sheet = folder.write(
        "album.cue", "FILE \"C:\\Music\\ALBUM.BIN\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
    auto cdrom = playerCdrom(sheet);
    ASSERT_NE(cdrom, nullptr);
    DriveLink link = panelLink(runtime);
    std::string error;
    ASSERT_TRUE(succeeded(link.open()));
    const std::optional<std::string> line = RemotePanel(link).statusLine();
    ASSERT_TRUE(line);
    const std::string said =
        "disc " + sheet + " (file album.bin found for C:\\\\Music\\\\ALBUM.BIN), tray closed";
    EXPECT_EQ(line->rfind(said, 0), 0u) << *line;
}

TEST(DriveProcess, APanelPressEndsThePlayersTerminalWaitAsANudge) {
    DriveRuntime runtime;
    auto cdrom = playerCdrom();
    tondel::testing::Pty pty(25, 80);
    TerminalFrontEnd frontEnd(pty.slave, pty.slave, false);
    const Screen screen(frontEnd.rows());
    frontEnd.wait(screen, monotonicClockMs());  // the first frame
    DriveLink panelSide = panelLink(runtime);
    std::string error;
    ASSERT_TRUE(succeeded(panelSide.open()));

    ASSERT_TRUE(RemotePanel(panelSide).eject());
    // Far from its deadline, the wait ends for the drive's notice alone.
    const std::vector<InputEvent> events = frontEnd.wait(screen, monotonicClockMs() + 20'000);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, InputEvent::Kind::Nudge);
    // The notice was drained: the next wait runs to its deadline.
    EXPECT_TRUE(frontEnd.wait(screen, monotonicClockMs() + 50).empty());
    EXPECT_NE(cdrom->drive()->deviceStatus() & kStatusDoorOpen, 0u);
    // A player gone from the console is watched no longer.
    cdrom.reset();
    ASSERT_TRUE(RemotePanel(panelSide).close());
    EXPECT_TRUE(frontEnd.wait(screen, monotonicClockMs() + 50).empty());
}

TEST(DriveProcess, TheRemoteDriveTellsTheSameMomentsAsTheInProcessOne) {
    tondel::announcePlayMarks(tondel::playModeMarks());  // as the player does at its start
    DriveRuntime runtime;
    auto cdrom = playerCdrom("mixed");
    Drive& remote = *cdrom->drive();
    VirtualDrive local(nowMs, builtInDisc("mixed"));
    DiskInfo info;
    ASSERT_TRUE(eventually([&] { return remote.diskInfo(info) == DeviceError::None; }));
    ASSERT_TRUE(eventually([&] { return local.diskInfo(info) == DeviceError::None; }));
    EXPECT_EQ(remote.msUntilEvent(), std::nullopt);  // settled: nothing until asked
    EXPECT_EQ(remote.msUntilStep(), std::nullopt);

    // The two plays start a moment apart, so their delays may differ by that moment.
    const auto near = [](std::optional<std::int64_t> a, std::optional<std::int64_t> b) {
        return a && b && *a >= *b - 100 && *a <= *b + 100;
    };
    const std::int64_t start = 12 * 60 * 75, count = 30 * 75;  // track 2
    ASSERT_EQ(remote.play(start, count), DeviceError::None);
    ASSERT_EQ(local.play(start, count), DeviceError::None);
    const std::optional<std::int64_t> event = remote.msUntilEvent();
    const std::optional<std::int64_t> step = remote.msUntilStep();
    EXPECT_TRUE(near(event, local.msUntilEvent())) << event.value_or(-1);
    EXPECT_TRUE(near(step, local.msUntilStep())) << step.value_or(-1);
    EXPECT_GT(step.value_or(0), 10'000);  // Scan's move 11 s into the track
    const std::int64_t frame = start + 150;
    EXPECT_TRUE(near(remote.msUntilFrame(frame), local.msUntilFrame(frame)));
    EXPECT_EQ(remote.msUntilFrame(start + count), std::nullopt);  // past the play's end
    EXPECT_EQ(remote.msUntilFrame(-5), 0);                        // refused: look next tick
}

// A drive whose plays follow the sound's clock: the poll's Device Status after the
// refresh's Q-channel request is the status that reply carried, for kHoldMs at most.
TEST(DriveProcess, TheStatusOfADriveFollowingTheSoundHoldsForAMoment) {
    DriveRuntime runtime;
    const std::string sound = "file:" + runtime.folder() + "/heard.wav";
    auto cdrom = playerCdrom("demo", sound);
    Drive& drive = *cdrom->drive();
    ASSERT_EQ(drive.play(150, 75 * 60), DeviceError::None);
    QChannelInfo q;
    ASSERT_EQ(drive.qChannel(q), DeviceError::None);
    // With the drive's process stopped, a status that was asked for would time out.
    ASSERT_EQ(::kill(runtime.drivePid(), SIGSTOP), 0);
    const std::uint32_t held = drive.deviceStatus();
    EXPECT_TRUE(drive.audioPlaying());
    std::this_thread::sleep_for(std::chrono::milliseconds(RemoteDrive::kHoldMs));
    const std::uint32_t asked = drive.deviceStatus();
    ASSERT_EQ(::kill(runtime.drivePid(), SIGCONT), 0);
    EXPECT_NE(held, kStatusGone);
    EXPECT_EQ(asked, kStatusGone);
}

// A steady drive (no sound): a playing pass asks it nothing. The status holds and the
// Q-channel is worked out from the play's anchor, for as long as no event comes; past the
// play's end, both are asked for again.
TEST(DriveProcess, ASteadyDrivesPlayIsFollowedWithoutAskingUntilItsNextEvent) {
    DriveRuntime runtime;
    auto cdrom = playerCdrom("mixed");
    Drive& drive = *cdrom->drive();
    VirtualDrive local(nowMs, builtInDisc("mixed"));
    DiskInfo info;
    ASSERT_TRUE(eventually([&] { return drive.diskInfo(info) == DeviceError::None; }));
    ASSERT_TRUE(eventually([&] { return local.diskInfo(info) == DeviceError::None; }));
    // Track 2's pregap is its index 0, where the track time counts down: the play crosses
    // into the track only after the stretch below.
    const std::int64_t track2 = 12 * 60 * 75, pregap = track2 - 150;
    ASSERT_EQ(drive.play(pregap, 450), DeviceError::None);
    ASSERT_EQ(local.play(pregap, 450), DeviceError::None);
    QChannelInfo first, later, there;
    ASSERT_EQ(drive.qChannel(first), DeviceError::None);
    EXPECT_EQ(first.index, 0);
    ASSERT_EQ(::kill(runtime.drivePid(), SIGSTOP), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    const std::uint32_t status = drive.deviceStatus();
    const DeviceError answered = drive.qChannel(later);
    ASSERT_EQ(local.qChannel(there), DeviceError::None);
    const std::optional<std::int64_t> untilTrack = drive.msUntilEvent();
    ASSERT_EQ(::kill(runtime.drivePid(), SIGCONT), 0);
    EXPECT_EQ(status, local.deviceStatus());
    ASSERT_EQ(answered, DeviceError::None);
    EXPECT_TRUE(drive.audioPlaying());
    // The two plays began a moment apart: the same place, give or take that moment.
    const auto frames = [](const Msf& t) {
        return static_cast<int>(msfFrames(t.minute, t.second, t.frame));
    };
    EXPECT_EQ(later.track, there.track);
    EXPECT_EQ(later.index, 0);
    EXPECT_NEAR(frames(later.discTime), frames(there.discTime), 8);
    EXPECT_NEAR(frames(later.trackTime), frames(there.trackTime), 8);
    EXPECT_EQ(frames(later.discTime) - frames(first.discTime),
              frames(first.trackTime) - frames(later.trackTime));
    EXPECT_GT(frames(later.discTime) - frames(first.discTime), 40);

    // Past the next event (track 2 begins), the drive is asked again: stopped, it does not
    // answer, so the player reads a drive that is gone.
    ASSERT_TRUE(untilTrack.has_value());
    std::this_thread::sleep_for(std::chrono::milliseconds(*untilTrack + 20));
    ASSERT_EQ(::kill(runtime.drivePid(), SIGSTOP), 0);
    const std::uint32_t asked = drive.deviceStatus();
    ASSERT_EQ(::kill(runtime.drivePid(), SIGCONT), 0);
    EXPECT_EQ(asked, kStatusGone);
}

// Disk Info's reply lists the disc's tracks, so the Track Info requests that follow it (one
// a track, when a disc is loaded) cost no round trip; once the disc may have changed, they
// are asked for again.
TEST(DriveProcess, TrackInfoComesFromTheListTheDiskInfoReplyCarried) {
    DriveRuntime runtime;
    auto cdrom = playerCdrom("mixed");
    Drive& drive = *cdrom->drive();
    DiskInfo info;
    ASSERT_TRUE(eventually([&] { return drive.diskInfo(info) == DeviceError::None; }));
    const std::optional<Disc> mixed = builtInDisc("mixed");
    ASSERT_TRUE(mixed.has_value());
    ASSERT_EQ(::kill(runtime.drivePid(), SIGSTOP), 0);
    std::vector<std::pair<DeviceError, TrackInfo>> held;
    for (int track = info.lowestTrack; track <= info.highestTrack; ++track) {
        TrackInfo x;
        held.emplace_back(drive.trackInfo(track, x), x);
    }
    ASSERT_EQ(::kill(runtime.drivePid(), SIGCONT), 0);
    ASSERT_EQ(held.size(), mixed->tracks.size());
    for (std::size_t i = 0; i < held.size(); ++i) {
        const std::optional<TrackInfo> expected =
            trackInfoOf(*mixed, info.lowestTrack + static_cast<int>(i));
        ASSERT_TRUE(expected.has_value());
        EXPECT_EQ(held[i].first, DeviceError::None) << i;
        EXPECT_EQ(held[i].second.start, expected->start) << i;
        EXPECT_EQ(held[i].second.control, expected->control) << i;
    }

    // Another disc through the drive's panel: the notice makes the list stale.
    DriveLink panelSide = panelLink(runtime);
    std::string error;
    ASSERT_TRUE(succeeded(panelSide.open()));
    RemotePanel panel(panelSide);
    ASSERT_TRUE(panel.eject());
    ASSERT_TRUE(panel.remove());
    ASSERT_TRUE(panel.insert("demo"));
    ASSERT_TRUE(panel.close());
    const std::optional<TrackInfo> demoTrack2 = trackInfoOf(*builtInDisc("demo"), 2);
    ASSERT_TRUE(demoTrack2.has_value());
    ASSERT_NE(demoTrack2->start, trackInfoOf(*mixed, 2)->start);
    TrackInfo now;
    EXPECT_TRUE(eventually([&] {
        return drive.trackInfo(2, now) == DeviceError::None && now.start == demoTrack2->start;
    }));
}

// The moments name only the drive's next step (Scan's move 11 s into a track): once it has
// come, a pass asks the steady drive again, so the wait learns the step after it rather
// than waking at every tick for one that is past.
TEST(DriveProcess, PastItsNextStepASteadyDriveIsAskedForTheOneAfter) {
    tondel::announcePlayMarks(tondel::playModeMarks());
    DriveRuntime runtime;
    auto cdrom = playerCdrom();
    Drive& drive = *cdrom->drive();
    DiskInfo info;
    ASSERT_TRUE(eventually([&] { return drive.diskInfo(info) == DeviceError::None; }));
    const std::int64_t track1 = 150, scanMove = track1 + 11 * 75;
    const std::int64_t toTheEnd = 80 * 60 * 75;
    ASSERT_EQ(drive.play(scanMove - 15, toTheEnd), DeviceError::None);  // 200 ms before it
    QChannelInfo q;
    ASSERT_EQ(drive.qChannel(q), DeviceError::None);
    const std::optional<std::int64_t> first = drive.msUntilStep();
    ASSERT_TRUE(first.has_value());
    EXPECT_LE(*first, 200);
    std::this_thread::sleep_for(std::chrono::milliseconds(*first + 20));
    ASSERT_EQ(drive.qChannel(q), DeviceError::None);
    EXPECT_GT(drive.msUntilStep().value_or(0), 10'000);  // the windows before the track's end
}

// Another player's command reaches this one as a notice before the command returns, so what
// this player held is asked for again, and its wait would end for it.
TEST(DriveProcess, APlayersCommandIsToldToTheOtherPlayers) {
    DriveRuntime runtime;
    auto first = playerCdrom();
    auto second = playerCdrom();
    QChannelInfo q;
    ASSERT_EQ(first->drive()->qChannel(q), DeviceError::None);
    EXPECT_FALSE(first->drive()->audioPlaying());
    ASSERT_EQ(second->drive()->play(150, 75 * 60), DeviceError::None);
    first->drive()->deviceStatus();
    EXPECT_TRUE(first->drive()->audioPlaying());
}

// A drive process of the build before sends its replies without the moments: every answer
// is asked for, and the player looks again at every tick, as with a drive that cannot tell.
// A drive whose recording fails (at a file-size limit here, which fails its writes as a
// full disk does) has the player say so at exit, beside the play it leaves running.
TEST(DriveProcess, ARecordingThatFailedIsSaidAtThePlayersExit) {
    DriveRuntime runtime;
    const std::string wav = runtime.folder() + "/rec.wav";
    rlimit was{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &was), 0);
    rlimit small = was;
    small.rlim_cur = 64 * 1024;
    // The drive the player starts has the limit; this process has it only meanwhile.
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    auto cdrom = playerCdrom("demo", "file:" + wav);
    ::setrlimit(RLIMIT_FSIZE, &was);
    std::signal(SIGXFSZ, handler);
    ASSERT_EQ(cdrom->drive()->play(150, 75 * 60), DeviceError::None);

    const std::string note =
        "audio output file failed while the drive played: cannot write " + wav + ": File too large";
    std::vector<std::string> notes;
    ASSERT_NE(cdrom->exitNotes(), nullptr);
    EXPECT_TRUE(eventually([&] {
        notes = cdrom->exitNotes()->notes();
        return std::find(notes.begin(), notes.end(), note) != notes.end();
    })) << ::testing::PrintToString(notes);
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.back(), "the drive is still playing: tondel-drive off stops it");
}

TEST(DriveProcess, ADriveOfAnOlderBuildIsAskedEveryTimeAndReadAsUnableToTell) {
    DriveRuntime runtime;
    std::string error;
    ASSERT_TRUE(succeeded(prepareSocketFolder(runtime.place, ::getuid())));
    const auto listening = listenSocket(runtime.place.socket);
    ASSERT_TRUE(succeeded(listening));
    const int listener = *listening;
    int asked = 0;
    std::thread older([&] {
        const int fd = ::accept(listener, nullptr, nullptr);
        for (Receipt r = receiveMessage(fd); r.what == Received::Message; r = receiveMessage(fd)) {
            if (r.message.kind == MessageKind::Hello) {  // of this version, with no moments
                sendMessage(fd, makeMessage(MessageKind::Reply, {1, 0, kProtocolVersion, 0}));
                continue;
            }
            if (r.message.kind == MessageKind::PlayMarks) {  // told once a connection
                sendMessage(fd, makeMessage(MessageKind::Reply, {1, 0}));
                continue;
            }
            ++asked;
            const bool q = r.message.kind == MessageKind::QChannel;
            sendMessage(fd, q ? makeMessage(MessageKind::Reply, {0, 1, 1, 1, 1, 0x0203, 0x0205})
                              : makeMessage(MessageKind::Reply, {0, 1, 0x212}));
        }
        ::close(fd);
    });
    {
        DriveLink link(DriveLinkSettings{runtime.place, "", {}, false, nowMs});
        ASSERT_TRUE(succeeded(link.open()));
        RemoteDrive drive(link);
        QChannelInfo q;
        ASSERT_EQ(drive.qChannel(q), DeviceError::None);
        EXPECT_EQ(q.track, 1);
        EXPECT_EQ(drive.deviceStatus(), 0x212u);
        EXPECT_EQ(drive.deviceStatus(), 0x212u);
        EXPECT_EQ(asked, 3);
        EXPECT_EQ(drive.msUntilEvent(), 0);
        EXPECT_EQ(drive.msUntilStep(), 0);
        EXPECT_EQ(drive.msUntilFrame(160), 0);
    }
    older.join();
    ::close(listener);
}

std::int64_t discFrame(Drive& drive) {
    QChannelInfo q;
    EXPECT_EQ(drive.qChannel(q), DeviceError::None);
    return msfFrames(q.discTime.minute, q.discTime.second, q.discTime.frame);
}

// A player's explicit --audio is the user's wish: the running drive's sound goes there,
// the play going on from where it is; an output that cannot open is refused with its
// reason, and the drive keeps the one it has.
TEST(DriveProcess, AnExplicitAudioSwitchesTheRunningDrivesSoundAndThePlayGoesOn) {
    DriveRuntime runtime;
    auto first = playerCdrom("demo", "none");
    Drive& drive = *first->drive();
    ASSERT_EQ(drive.play(150, 75 * 60), DeviceError::None);
    std::this_thread::sleep_for(600ms);
    const std::int64_t before = discFrame(drive);
    EXPECT_GT(before, 150 + 30);

    const std::string wav = runtime.folder() + "/out.wav";
    CdromSettings wanted{"demo", nowMs, false, {"file", wav}};
    wanted.audioGiven = true;
    auto made = makeCdrom("virtual", wanted);
    ASSERT_TRUE(made) << made.error();
    const std::unique_ptr<Cdrom>& second = *made;
    std::string error;
    DriveLink panelSide = panelLink(runtime);
    ASSERT_TRUE(succeeded(panelSide.open()));
    RemotePanel panel(panelSide);
    EXPECT_NE(panel.statusLine()->find("; sound to file; "), std::string::npos)
        << *panel.statusLine();
    std::this_thread::sleep_for(400ms);
    EXPECT_TRUE(drive.audioPlaying() || second->drive()->audioPlaying());
    EXPECT_GE(discFrame(*second->drive()), before);  // on from where it was, not its start
    EXPECT_TRUE(eventually([&] { return std::filesystem::file_size(wav) > 44 + 44100; }));

    CdromSettings unwritable = wanted;
    unwritable.audio = {"file", runtime.folder() + "/no-folder/out.wav"};
    const auto refused = makeCdrom("virtual", unwritable);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().rfind("audio output file: ", 0), 0u) << refused.error();
    EXPECT_NE(panel.statusLine()->find("; sound to file; "), std::string::npos)
        << *panel.statusLine();
    EXPECT_GT(runtime.drivePid(), 0);  // the drive plays on
}

// The running drive's de-emphasis, the last line of its source answer.
std::string drivesDeemphasis(const DriveRuntime& runtime) {
    DriveLink link = panelLink(runtime);
    if (const Done opened = link.open(); !opened) return opened.error();
    const std::optional<Message> reply = link.request(makeMessage(MessageKind::Source));
    if (!reply) return "no answer";
    return reply->text.substr(reply->text.rfind('\n') + 1);
}

// An explicit --deemphasis that the running drive does not follow: a drive in use (playing
// or paused) is left as it is and the player refused with one line; a stopped one is
// started anew with it.
TEST(DriveProcess, AnExplicitDeemphasisRestartsAStoppedDriveAndIsRefusedByAPlayingOne) {
    DriveRuntime runtime;
    auto first = playerCdrom("demo", "none");
    EXPECT_EQ(drivesDeemphasis(runtime), "--deemphasis auto");
    Drive& drive = *first->drive();
    ASSERT_EQ(drive.play(150, 75 * 60), DeviceError::None);
    const pid_t playing = runtime.drivePid();

    CdromSettings off{"demo", nowMs, false, {"none", ""}};
    off.deemphasis = false;
    off.deemphasisGiven = true;
    const auto refused = makeCdrom("virtual", off);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(),
              "--deemphasis off: the running drive has --deemphasis auto and is in use "
              "(tondel-drive off ends it)");
    EXPECT_EQ(runtime.drivePid(), playing);
    EXPECT_TRUE(drive.audioPlaying());

    ASSERT_EQ(drive.stopAudio(), DeviceError::None);  // paused
    ASSERT_EQ(drive.stopAudio(), DeviceError::None);  // stopped
    const auto second = makeCdrom("virtual", off);
    ASSERT_TRUE(second) << second.error();
    EXPECT_EQ(drivesDeemphasis(runtime), "--deemphasis off");
    EXPECT_NE(runtime.drivePid(), playing);
    // Asked for what it does already, the drive is kept.
    const pid_t kept = runtime.drivePid();
    const auto third = makeCdrom("virtual", off);
    ASSERT_TRUE(third) << third.error();
    EXPECT_EQ(runtime.drivePid(), kept);
}

// --disc does not reach a running drive: its disc is the user's. The window title says so
// while that disc stays in, the exit note again.
TEST(DriveProcess, AnIgnoredDiscIsSaidInTheTitleUntilTheDiscChanges) {
    DriveRuntime runtime;
    auto first = playerCdrom("demo");
    RemotePanel& panel = *static_cast<RemotePanel*>(first->frontPanel());
    for (const char* disc : {"mixed", "demo"}) {  // discs changed before the player came
        ASSERT_TRUE(panel.eject());
        ASSERT_TRUE(panel.insert(disc));
        ASSERT_TRUE(panel.close());
    }
    const std::string note =
        "--disc was ignored: the drive was running already (tondel-drive eject, insert DISC, "
        "close changes its disc)";
    auto second = playerCdrom("short");
    EXPECT_EQ(second->windowTitle(), "tondel: " + note);
    second->drive()->deviceStatus();
    EXPECT_EQ(second->windowTitle(), "tondel: " + note);
    ASSERT_NE(second->exitNotes(), nullptr);
    EXPECT_EQ(second->exitNotes()->notes().front(), note);
    ASSERT_TRUE(panel.eject());
    ASSERT_TRUE(panel.insert("short"));
    EXPECT_TRUE(eventually([&] {
        second->drive()->deviceStatus();  // the player's poll of every pass
        return second->windowTitle().find("--disc") == std::string::npos;
    }));
}

TEST(DriveProcess, AKilledDriveReadsAsGoneAndAFreshOneTakesItsPlace) {
    tondel::announcePlayMarks(tondel::playModeMarks());
    DriveRuntime runtime;
    auto cdrom = playerCdrom();
    Drive& drive = *cdrom->drive();
    ASSERT_EQ(drive.play(150, 75 * 60), DeviceError::None);
    const pid_t first = runtime.drivePid();
    ASSERT_GT(first, 0);
    ASSERT_EQ(::kill(first, SIGKILL), 0);

    const auto killed = std::chrono::steady_clock::now();
    ASSERT_TRUE(eventually([&] { return drive.deviceStatus() == kStatusGone; }, 1000ms));
    EXPECT_FALSE(drive.audioPlaying());
    // Every request returns within the time-out, gone or not.
    for (int i = 0; i < 20; ++i) {
        const auto before = std::chrono::steady_clock::now();
        QChannelInfo q;
        drive.qChannel(q);
        EXPECT_LT(std::chrono::steady_clock::now() - before, 260ms);
    }
    ASSERT_TRUE(eventually([&] { return drive.deviceStatus() != kStatusGone; }, 4000ms));
    EXPECT_LT(std::chrono::steady_clock::now() - killed, 3500ms);
    EXPECT_NE(runtime.drivePid(), first);
    EXPECT_GT(runtime.drivePid(), 0);
    // The fresh drive has been told the player's marks: its play's next step is Scan's, 11 s
    // into the track.
    ASSERT_EQ(drive.play(150, 75 * 60), DeviceError::None);
    const std::optional<std::int64_t> step = drive.msUntilStep();
    EXPECT_TRUE(step && *step > 10'500 && *step <= 11'000) << step.value_or(-1);
}

// A file of /proc read whole with read(2): empty once its process has gone, where a stream
// would throw for a process that ends while it is read.
std::string procFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "";
    std::string text;
    char chunk[4096];
    for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) > 0;) {
        text.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return text;
}

// The tondel-drive processes this test started (the links spawn them as children of ours),
// zombies left out.
int drivesServing() {
    int count = 0;
    std::error_code failed;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", failed)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string state = procFile(entry.path().string() + "/stat");
        const std::size_t close = state.rfind(')');
        if (close == std::string::npos) continue;  // gone meanwhile
        char status = 0;
        int parent = 0;
        if (std::sscanf(state.c_str() + close + 1, " %c %d", &status, &parent) != 2) continue;
        const std::string command = procFile(entry.path().string() + "/cmdline");
        if (parent == ::getpid() && status != 'Z' &&
            command.find("tondel-drive") != std::string::npos) {
            ++count;
        }
    }
    return count;
}

// Players that start at once each start a drive: all of them connect, to the one drive that
// holds the lock, and the others end.
TEST(DriveProcess, PlayersStartingAtOnceAllConnectToOneDrive) {
    DriveRuntime runtime;
    constexpr int kPlayers = 4;
    std::vector<std::optional<DriveLink>> links(kPlayers);
    std::vector<std::thread> starts;
    bool opened[kPlayers] = {};
    for (int i = 0; i < kPlayers; ++i) {
        links[i].emplace(DriveLinkSettings{
            runtime.place, "", {"--disc", "demo", "--audio", "none"}, true, nowMs});
        starts.emplace_back([&, i] { opened[i] = links[i]->open().ok(); });
    }
    for (std::thread& start : starts) start.join();
    for (int i = 0; i < kPlayers; ++i) {
        EXPECT_TRUE(opened[i]) << i;
        EXPECT_TRUE(links[i]->request(makeMessage(MessageKind::DeviceStatus)).has_value()) << i;
    }
    EXPECT_TRUE(eventually([&] { return drivesServing() == 1; }, 4000ms))
        << drivesServing() << " drives";
}

TEST(DriveProcess, NoFreshDriveAfterOff) {
    DriveRuntime runtime;
    auto cdrom = playerCdrom();
    Drive& drive = *cdrom->drive();
    ASSERT_NE(drive.deviceStatus(), kStatusGone);
    DriveLink panel = panelLink(runtime);
    std::string error;
    ASSERT_TRUE(succeeded(panel.open()));
    ASSERT_TRUE(panel.request(makeMessage(MessageKind::Off)).has_value());
    ASSERT_TRUE(eventually([&] { return runtime.drivePid() == 0; }));
    const auto until = std::chrono::steady_clock::now() + 1500ms;
    while (std::chrono::steady_clock::now() < until) {
        EXPECT_EQ(drive.deviceStatus(), kStatusGone);
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(runtime.drivePid(), 0);
}

}  // namespace
