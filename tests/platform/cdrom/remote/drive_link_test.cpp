// The player's link to the drive's process under what it may meet: a drive of another
// version (one from before versions, one newer), a drive that keeps talking but never
// replies, a drive that cannot serve and is tried again, and a drive that comes back after
// "off". Fakes of the other end stand in where a real drive cannot show it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <thread>

#include <poll.h>
#include <sys/socket.h>

#include "platform/cdrom/remote/drive_link.h"
#include "platform/cdrom/remote/remote_drive.h"
#include "platform/drive_protocol/packet_socket.h"
#include "support/drive_runtime.h"
#include "support/fake_drive.h"
#include "support/result_check.h"

namespace {

using namespace tondel::platform;
using namespace std::chrono_literals;
using tondel::testing::DriveRuntime;
using tondel::testing::eventually;
using tondel::testing::failureOf;
using tondel::testing::FakeDrive;
using tondel::testing::FakeDriveSettings;
using tondel::testing::nowMs;
using tondel::testing::succeeded;

DriveLinkSettings playerSettings(const DriveRuntime& runtime, bool startDrive = true) {
    return DriveLinkSettings{
        runtime.place, "", {"--disc", "demo", "--audio", "none"}, startDrive, nowMs};
}

// A drive of another version is replaced at the start when it stands stopped, and left
// alone when it plays (or is paused), the player saying so; a command that only looks
// never replaces one.
TEST(DriveLink, ADriveOfAnotherVersionIsReplacedOnlyWhenItStandsStopped) {
    struct Case {
        const char* what;
        FakeDriveSettings drive;
        bool startDrive;
        bool replaced;
        std::string says;  // the start of the error when not replaced
    };
    const std::string ours = std::to_string(kProtocolVersion);
    const std::string newer = std::to_string(kProtocolVersion + 1);
    const std::string older = std::to_string(kProtocolVersion - 1);
    const Case cases[] = {
        {"from before versions, stopped", {std::nullopt, false, false}, true, true, ""},
        {"newer, stopped", {kProtocolVersion + 1, false, false}, true, true, ""},
        {"from before versions, playing",
         {std::nullopt, true, false},
         true,
         false,
         "the running tondel-drive is of another version (it speaks an older protocol, this "
         "program " +
             ours + ") and plays: tondel-drive off ends it"},
        {"newer, paused",
         {kProtocolVersion + 1, false, true},
         true,
         false,
         "the running tondel-drive is of another version (it speaks protocol " + newer +
             ", this program " + ours + ") and plays"},
        {"older, stopped, to a command that only looks",
         {kProtocolVersion - 1, false, false},
         false,
         false,
         "the running tondel-drive is of another version (it speaks protocol " + older +
             ", this program " + ours + "): tondel-drive off ends it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DriveRuntime runtime;
        std::optional<FakeDrive> fake;
        fake.emplace(runtime.place, c.drive);
        DriveLink link(playerSettings(runtime, c.startDrive));
        const Done opened = link.open();
        EXPECT_EQ(opened.ok(), c.replaced) << failureOf(opened);
        EXPECT_EQ(fake->offs(), c.replaced ? 1 : 0);
        if (c.replaced) {
            EXPECT_TRUE(link.startedDrive());
            EXPECT_GT(runtime.drivePid(), 0);  // a real drive, which writes its id
            EXPECT_TRUE(link.request(makeMessage(MessageKind::DeviceStatus)).has_value());
        } else {
            EXPECT_EQ(failureOf(opened).rfind(c.says, 0), 0u) << failureOf(opened);
            EXPECT_FALSE(link.startedDrive());
            EXPECT_FALSE(link.connected());
            // "off" reaches a drive of any version.
            DriveLinkSettings off = playerSettings(runtime, false);
            off.anyVersion = true;
            DriveLink offLink(off);
            ASSERT_TRUE(succeeded(offLink.open()));
            EXPECT_TRUE(offLink.request(makeMessage(MessageKind::Off)).has_value());
            EXPECT_TRUE(eventually([&] { return fake->offs() == 1; }));
        }
        fake.reset();
    }
}

// A drive that sends notice after notice but never the reply costs a request 250 ms in
// all, not 250 ms after each notice.
TEST(DriveLink, ARequestWaitsItsBoundInAllWhateverComesBeforeTheReply) {
    DriveRuntime runtime;
    std::string error;
    ASSERT_TRUE(succeeded(prepareSocketFolder(runtime.place, ::getuid())));
    const auto listening = listenSocket(runtime.place.socket);
    ASSERT_TRUE(succeeded(listening));
    const int listener = *listening;
    std::thread chatty([&] {
        const int fd = ::accept(listener, nullptr, nullptr);
        for (Receipt r = receiveMessage(fd); r.what == Received::Message; r = receiveMessage(fd)) {
            if (r.message.kind == MessageKind::Hello) {
                sendMessage(fd, makeMessage(MessageKind::Reply, {1, 0, kProtocolVersion, 0}));
                continue;
            }
            for (int i = 0; i < 8; ++i) {
                std::this_thread::sleep_for(100ms);
                if (!sendMessage(fd, makeMessage(MessageKind::Changed))) break;
            }
        }
        ::close(fd);
    });
    {
        DriveLink link(playerSettings(runtime, false));
        ASSERT_TRUE(succeeded(link.open()));
        const auto before = std::chrono::steady_clock::now();
        EXPECT_FALSE(link.request(makeMessage(MessageKind::DeviceStatus)).has_value());
        const auto took = std::chrono::steady_clock::now() - before;
        EXPECT_GE(took, 249ms);
        EXPECT_LT(took, 300ms);
        EXPECT_FALSE(link.connected());
    }
    chatty.join();
    ::close(listener);
}

// A stopped drive (SIGSTOP) costs a start one wait of 250 ms: the greeting that went
// unanswered counts as the try of that second, and the request after it does not wait again.
TEST(DriveLink, AStoppedDriveCostsTheStartOneBoundedWait) {
    DriveRuntime runtime;
    std::string error;
    {
        DriveLink starter(playerSettings(runtime));
        ASSERT_TRUE(succeeded(starter.open()));
    }
    const pid_t drive = runtime.drivePid();
    ASSERT_GT(drive, 0);
    ASSERT_EQ(::kill(drive, SIGSTOP), 0);
    DriveLink link(playerSettings(runtime));
    const auto before = std::chrono::steady_clock::now();
    EXPECT_TRUE(succeeded(link.open()));  // a drive there, not answering: not ready
    EXPECT_FALSE(link.request(makeMessage(MessageKind::DeviceStatus)).has_value());
    const auto took = std::chrono::steady_clock::now() - before;
    ::kill(drive, SIGCONT);
    EXPECT_GE(took, 249ms);
    EXPECT_LT(took, 300ms);
    EXPECT_FALSE(link.startedDrive());
}

// A drive that takes every connection and drops it at once is tried again at most once a
// second, on the link's own clock, however often the player asks.
TEST(DriveLink, ADriveThatCannotServeIsTriedAtMostOnceASecond) {
    DriveRuntime runtime;
    std::string error;
    ASSERT_TRUE(succeeded(prepareSocketFolder(runtime.place, ::getuid())));
    const auto listening = listenSocket(runtime.place.socket);
    ASSERT_TRUE(succeeded(listening));
    const int listener = *listening;
    std::atomic<bool> stop = false;
    std::atomic<int> accepted = 0;
    std::thread dropping([&] {
        while (!stop) {
            pollfd waiting{listener, POLLIN, 0};
            if (::poll(&waiting, 1, 20) <= 0) continue;
            const int fd = ::accept(listener, nullptr, nullptr);
            if (fd >= 0) ++accepted;
            ::close(fd);
        }
    });
    std::int64_t fakeMs = 0;
    DriveLinkSettings settings = playerSettings(runtime);
    settings.clockMs = [&] { return fakeMs; };
    {
        DriveLink link(settings);
        // Ten seconds of the link's clock, a request every 10 ms.
        for (; fakeMs < 10'000; fakeMs += 10) link.request(makeMessage(MessageKind::DeviceStatus));
        // Each try is a connection and, when the greeting is dropped, one more to ask as a
        // build from before versions would be asked.
        EXPECT_LE(accepted, 2 * 11);
        EXPECT_GE(accepted, 2 * 9);
        EXPECT_FALSE(link.startedDrive());  // a socket that takes connections has a drive
    }
    stop = true;
    dropping.join();
    ::close(listener);
}

// After "off" the player starts no drive of its own, shows one that answers "not ready",
// and connects again once someone else has started a drive: the folder's watch wakes its
// wait, and the connection made anew counts as a change of disc.
TEST(DriveLink, AfterOffADriveThatAnotherPlayerStartsIsReachedAgain) {
    DriveRuntime runtime;
    DriveLink player(playerSettings(runtime));
    std::string error;
    ASSERT_TRUE(succeeded(player.open()));
    RemoteDrive drive(player);
    ASSERT_NE(drive.deviceStatus(), kStatusGone);
    const std::uint64_t before = drive.mediaChanges();

    DriveLinkSettings offSettings = playerSettings(runtime, false);
    offSettings.anyVersion = true;
    DriveLink off(offSettings);
    ASSERT_TRUE(succeeded(off.open()));
    ASSERT_TRUE(off.request(makeMessage(MessageKind::Off)).has_value());
    ASSERT_TRUE(eventually([&] { return drive.deviceStatus() == kStatusGone; }));
    EXPECT_TRUE(player.driveLeft());
    EXPECT_EQ(kStatusGone & kStatusDoorOpen, 0u);  // not ready, not open
    DiskInfo disk;
    EXPECT_EQ(drive.diskInfo(disk), DeviceError::NotReady);
    ASSERT_TRUE(eventually([&] { return runtime.drivePid() == 0; }));
    player.takeUnconnected();  // the drive it started has ended and is reaped
    std::this_thread::sleep_for(1100ms);
    EXPECT_EQ(drive.deviceStatus(), kStatusGone);
    const std::uint64_t gone = drive.mediaChanges();
    EXPECT_NE(gone, before);
    EXPECT_EQ(runtime.drivePid(), 0);  // started no drive of its own

    const int watched = player.unconnectedDescriptor();
    ASSERT_GE(watched, 0);
    DriveLink other(playerSettings(runtime));
    ASSERT_TRUE(succeeded(other.open()));
    pollfd woken{watched, POLLIN, 0};
    EXPECT_EQ(::poll(&woken, 1, 1000), 1);
    player.takeUnconnected();
    ASSERT_TRUE(eventually([&] { return drive.deviceStatus() != kStatusGone; }, 2000ms));
    EXPECT_FALSE(player.driveLeft());
    EXPECT_NE(drive.mediaChanges(), gone);
    EXPECT_EQ(drive.diskInfo(disk), DeviceError::None);
}

}  // namespace
