// Scenarios of the drive poll: the tray, loading a disc, discs that cannot be played, no
// drive at all, the lock button, data tracks and AutoPlay, on the virtual drive.
#include <gtest/gtest.h>

#include <utility>

#include "platform/cdrom/virtual/virtual_drive.h"
#include "platform/console/console.h"
#include "support/image_files.h"
#include "support/player_drive_replies.h"
#include "support/player_screen.h"

namespace tondel::testing {
namespace {

bool digitsDimmed() {
    return trackShown() == "88" && timeShown() == "88:88" && trackColour() == "N+/N" &&
           timeColour() == "N+/N" && signShown();
}

bool digitsWaiting() {
    return trackShown() == "--" && timeShown() == "--:--" && trackColour() == "G+*/N" &&
           timeColour() == "G+*/N";
}

// Buttons Play to Next in the state, but for one button that may differ.
void expectTransport(Rig& rig, int state, int except = 0) {
    for (int button = BtnPlay; button <= BtnNext; ++button) {
        if (button == except) continue;
        EXPECT_EQ(buttonState(rig, button), state) << "button " << button;
    }
}

TEST(PlayerLoading, EjectWhilePlayingThenClose) {
    Rig rig;
    startStopped(rig);
    press(rig, "P");
    rig.runFor(2000);

    const std::int64_t before = rig.now();
    press(rig, "C");
    EXPECT_GE(rig.now() - before, 990);  // the tray has a second to move
    EXPECT_EQ(buttonState(rig, BtnPlay), Up);
    rig.pass();
    EXPECT_EQ(statusText(), "Open");
    EXPECT_TRUE(digitsDimmed());
    expectTransport(rig, Greyed);
    press(rig, "P");  // no disc: transport keys do nothing
    EXPECT_EQ(statusText(), "Open");

    press(rig, "C");
    EXPECT_EQ(statusText(), "Closing...");
    EXPECT_EQ(timeModeText(), "Disc Time");
    EXPECT_EQ(buttonState(rig, BtnEject), Up);
    rig.pass();  // the tray is in, the disc still spins up
    EXPECT_EQ(statusText(), "Init");
    EXPECT_TRUE(digitsWaiting());
    ASSERT_TRUE(waitForStatus(rig, "Stop", 3000));
    EXPECT_EQ(trackShown(), "12");
    EXPECT_EQ(timeShown(), "45:12");
    EXPECT_EQ(buttonState(rig, BtnStop), Down);
    expectTransport(rig, Up, BtnStop);
}

// The drive's own buttons: the tray opened and closed behind the player's back. The disc
// spins up for a moment after the tray closes, and the player shows it loading meanwhile.
TEST(PlayerLoading, TrayMovedAtTheDriveIsFollowed) {
    Rig rig;
    startStopped(rig);
    press(rig, "P");
    rig.runFor(1000);
    ASSERT_TRUE(rig.panel()->eject());
    rig.pass();
    EXPECT_EQ(statusText(), "Open");
    EXPECT_TRUE(digitsDimmed());
    expectTransport(rig, Greyed);

    ASSERT_TRUE(rig.panel()->close());
    rig.pass();
    EXPECT_EQ(statusText(), "Init");
    EXPECT_TRUE(digitsWaiting());
    EXPECT_EQ(platform::cellColour(6, 38), "G+/N");  // a steady colon
    rig.runFor(500);
    EXPECT_EQ(statusText(), "Init");
    ASSERT_TRUE(waitForStatus(rig, "Stop", 1500));
    EXPECT_EQ(timeModeText(), "Track Time");  // kept from the play: track 1 and its length
    EXPECT_EQ(trackShown(), "01");
    EXPECT_EQ(timeShown(), "04:10");
}

// A disc swapped between two polls (the tray out and in again, or a changer that moves no
// tray) is shown to the player as the door opening and closing, so that it loads the new
// disc's table rather than keep the old one.
TEST(PlayerLoading, ADiscSwappedBetweenTwoPollsIsLoadedAnew) {
    Rig rig;
    startStopped(rig);
    EXPECT_EQ(trackShown(), "12");
    ASSERT_TRUE(rig.panel()->eject());
    ASSERT_TRUE(rig.panel()->insert("short"));
    ASSERT_TRUE(rig.panel()->close());
    rig.pass();
    EXPECT_EQ(statusText(), "Open");
    rig.pass();
    EXPECT_EQ(statusText(), "Init");
    ASSERT_TRUE(waitForStatus(rig, "Stop", 3000));
    EXPECT_EQ(trackShown(), "03");
    EXPECT_EQ(timeShown(), "01:02");
}

TEST(PlayerLoading, EmptyDriveGivesUpAfterTenSecondsUntilTheDoorMoves) {
    Rig rig(withDisc("empty"));
    DriveReplies replies(rig.machine.interruptHandler(0x2F));
    rig.machine.setInterrupt(0x2F, &replies);
    rig.start();
    rig.pass();
    EXPECT_EQ(statusText(), "Init");
    EXPECT_TRUE(digitsWaiting());
    const std::int64_t began = rig.now();
    ASSERT_TRUE(waitForStatus(rig, "No Disc!", 15000));
    EXPECT_GE(rig.now() - began, 9900);
    EXPECT_LE(rig.now() - began, 10500);
    EXPECT_TRUE(digitsDimmed());
    expectTransport(rig, Greyed);

    const int attempts = replies.requests(DriveReplies::kDiskInfo);
    rig.runFor(20000);
    EXPECT_EQ(statusText(), "No Disc!");
    EXPECT_EQ(replies.requests(DriveReplies::kDiskInfo), attempts);

    press(rig, "C");
    rig.pass();
    EXPECT_EQ(statusText(), "Open");
    press(rig, "C");
    ASSERT_TRUE(waitForStatus(rig, "Init", 3000));
    EXPECT_GT(replies.requests(DriveReplies::kDiskInfo), attempts);
}

// Track numbers index the track table: a disc whose numbers cannot be tracks (below 1,
// above 99, or first after last) is never loaded, and the load gives up as for no disc.
TEST(PlayerLoading, ImplausibleTrackNumbersAreNotLoaded) {
    struct Case {
        std::uint8_t lowest, highest;
    };
    for (const Case& c : {Case{0, 5}, Case{1, 100}, Case{99, 100}, Case{9, 3}, Case{0xFF, 2}}) {
        Rig rig;
        DriveReplies replies(rig.machine.interruptHandler(0x2F));
        replies.lowestTrack = c.lowest;
        replies.highestTrack = c.highest;
        rig.machine.setInterrupt(0x2F, &replies);
        rig.start();
        rig.runFor(5000);
        const std::string tracks = std::to_string(c.lowest) + " to " + std::to_string(c.highest);
        EXPECT_EQ(statusText(), "Init") << tracks;
        EXPECT_EQ(buttonState(rig, BtnRewind), Greyed) << tracks;
        EXPECT_TRUE(waitForStatus(rig, "No Disc!", 7000)) << tracks;
        expectTransport(rig, Greyed);
        EXPECT_EQ(replies.requests(DriveReplies::kTrackInfo), 0) << tracks;
    }
}

TEST(PlayerLoading, DataDiscIsRefusedAtOnce) {
    Rig rig(withDisc("data"));
    rig.start();
    rig.pass();
    EXPECT_EQ(statusText(), "Data Disc");
    EXPECT_TRUE(digitsDimmed());
    expectTransport(rig, Greyed);
    rig.runFor(12000);  // no timeout turns it into "No Disc!"
    EXPECT_EQ(statusText(), "Data Disc");
}

// One track is a data disc only when that track is data: a one-track audio image (a single,
// a concert ripped as one track) loads and plays like any other disc.
TEST(PlayerLoading, SingleTrackDiscIsDataDiscOnlyWhenItsTrackIsData) {
    ImageFolder folder;
    folder.write("song.bin", knownPcm(1, 375));  // 5 s
    folder.write("song.cue", "FILE song.bin BINARY\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n");
    folder.write("data.cue", "FILE song.bin BINARY\n TRACK 01 MODE1/2352\n  INDEX 01 00:00:00\n");
    struct Case {
        std::string disc;
        bool plays;
    };
    for (const Case& c :
         {Case{folder / "song.cue", true}, Case{folder / "data.cue", false}, Case{"data", false}}) {
        SCOPED_TRACE(c.disc);
        Rig rig(withDisc(c.disc));
        rig.start();
        rig.pass();
        if (!c.plays) {
            EXPECT_EQ(statusText(), "Data Disc");
            expectTransport(rig, Greyed);
            continue;
        }
        EXPECT_EQ(statusText(), "Stop");
        EXPECT_EQ(trackShown(), "01");
        EXPECT_EQ(timeShown(), "00:07");  // the lead-out, 5 s after 0:02
        press(rig, "P");
        rig.runFor(2000);
        EXPECT_EQ(statusText(), "Playing");
        EXPECT_EQ(trackShown(), "01");
        EXPECT_EQ(timeShown(), "00:02");
        ASSERT_TRUE(waitForStatus(rig, "Stop", 4000));
        EXPECT_EQ(buttonState(rig, BtnPlay), Up);
    }
}

TEST(PlayerLoading, WithoutDriveOnlyExitInfoAndMixerAct) {
    struct Case {
        std::string source;
        std::string status;
    };
    for (const Case& c : {Case{"none", "No MscDex"}, Case{"nodrive", "No CD-ROM"}}) {
        RigOptions options = withCdrom(c.source);
        options.blaster = "A220 I5 D1 T4";
        Rig rig(options);
        rig.start();
        rig.pass();
        EXPECT_EQ(statusText(), c.status);
        EXPECT_EQ(platform::cellColour(5, 55), "R+*/N");
        EXPECT_EQ(platform::cellColour(6, 55), "R/N");
        EXPECT_EQ(modeText(), DTOC(TODAY()));
        const std::string clock = timeModeText();
        EXPECT_EQ(clock, DAYTIME());
        rig.runFor(2000);
        EXPECT_NE(timeModeText(), clock);  // the clock row runs
        EXPECT_TRUE(digitsDimmed());
        for (int button : {BtnEject, BtnTime, BtnMode, BtnLock}) {
            EXPECT_EQ(buttonState(rig, button), Greyed) << button;
        }
        expectTransport(rig, Greyed);

        for (const char* key : {"T", "M", "L", "C", "P", "N"}) press(rig, key);
        EXPECT_EQ(statusText(), c.status);
        EXPECT_EQ(rig.records.state.playMode, ModeNormal);
        EXPECT_EQ(rig.records.state.timeMode, TimeDisc);

        // The Info and mixer windows open and run their own loops until closed (Cancel,
        // Ok) a little later.
        for (const auto& [open, close] : {std::pair{"I", "C"}, std::pair{"B", "O"}}) {
            const std::int64_t opened = rig.now();
            rig.frontEnd.keys(close, opened + 600);
            press(rig, open);
            EXPECT_GE(rig.now() - opened, 600) << open;
            EXPECT_EQ(statusText(), c.status);
        }

        press(rig, "X");
        EXPECT_TRUE(rig.exited);
    }
}

TEST(PlayerLoading, LockButtonFollowsTheDoor) {
    Rig rig;
    startStopped(rig);
    EXPECT_EQ(GETHKBOUTO(rig.records.buttons, BtnLock), "L");
    EXPECT_EQ(platform::screenText(16, 51, 10), "   Lock   ");

    press(rig, "U");  // the button offers locking: U does nothing
    EXPECT_EQ(GETHKBOUTO(rig.records.buttons, BtnLock), "L");
    press(rig, "L");
    rig.pass();
    EXPECT_EQ(GETHKBOUTO(rig.records.buttons, BtnLock), "U");
    EXPECT_EQ(platform::screenText(16, 51, 10), "  UnLock  ");
    EXPECT_TRUE(rig.records.drive.doorLocked);
    press(rig, "C");  // a locked door stays shut
    rig.runFor(500);
    EXPECT_EQ(statusText(), "Stop");

    // A new start finds the door locked and offers unlocking.
    press(rig, "X");
    rig.exited = false;
    rig.start();
    EXPECT_EQ(GETHKBOUTO(rig.records.buttons, BtnLock), "L");
    rig.pass();
    EXPECT_EQ(GETHKBOUTO(rig.records.buttons, BtnLock), "U");

    press(rig, "U");
    rig.pass();
    EXPECT_EQ(GETHKBOUTO(rig.records.buttons, BtnLock), "L");
    EXPECT_FALSE(rig.records.drive.doorLocked);
    press(rig, "C");
    rig.pass();
    EXPECT_EQ(statusText(), "Open");
}

TEST(PlayerLoading, AutoPlayStartsTheFirstTrackAtLoad) {
    Rig rig;
    startStopped(rig);
    press(rig, "M");
    EXPECT_EQ(modeText(), "AutoPlay");
    rig.runFor(1000);
    EXPECT_EQ(statusText(), "Stop");  // choosing AutoPlay starts nothing
    press(rig, "C");
    rig.pass();
    press(rig, "C");
    ASSERT_TRUE(waitForStatus(rig, "Playing", 5000));
    EXPECT_EQ(timeModeText(), "Track Time");
    EXPECT_EQ(buttonState(rig, BtnPlay), Down);
    rig.runFor(2000);
    EXPECT_EQ(trackShown(), "01");
    EXPECT_EQ(timeShown().substr(0, 4), "00:0");
}

// Mixed disc: track 1 data, 2 to 6 audio. Enhanced disc: 1 to 4 audio, 5 data.
TEST(PlayerLoading, TrackStepsSkipDataTracks) {
    {
        Rig rig(withDisc("mixed"));
        startStopped(rig);
        EXPECT_EQ(trackShown(), "06");
        EXPECT_EQ(timeShown(), "31:00");
        press(rig, "N");
        EXPECT_EQ(trackShown(), "02");
        press(rig, "V");  // no audio track before 2: the first track, though it is data
        EXPECT_EQ(trackShown(), "01");
        press(rig, "N");
        press(rig, "P");
        rig.runFor(1000);
        press(rig, "V");
        rig.runFor(1000);
        EXPECT_EQ(statusText(), "Data Track");
    }
    {
        Rig rig(withDisc("enhanced"));
        startStopped(rig);
        for (int i = 0; i < 3; ++i) press(rig, "N");
        EXPECT_EQ(trackShown(), "04");
        press(rig, "N");  // only a data track follows: it becomes the current track
        EXPECT_EQ(trackShown(), "05");
        EXPECT_EQ(timeShown(), "09:40");
        press(rig, "N");  // the last track: nothing
        EXPECT_EQ(trackShown(), "05");
    }
    {
        // Demo disc with tracks 3 and 4 made data tracks: the steps go over them.
        Rig rig;
        DriveReplies replies(rig.machine.interruptHandler(0x2F));
        replies.dataTracks = {3, 4};
        rig.machine.setInterrupt(0x2F, &replies);
        startStopped(rig);
        press(rig, "N");
        press(rig, "N");
        EXPECT_EQ(trackShown(), "05");
        press(rig, "V");
        EXPECT_EQ(trackShown(), "02");
        press(rig, "P");
        press(rig, "N");
        rig.runFor(1000);
        EXPECT_EQ(statusText(), "Playing");
        EXPECT_EQ(trackShown(), "05");
    }
}

TEST(PlayerLoading, PlayReachingADataTrackShowsDataTrackAfterASecond) {
    Rig rig(withDisc("enhanced"));
    startStopped(rig);
    for (int i = 0; i < 3; ++i) press(rig, "N");
    press(rig, "P");
    for (int i = 0; i < 3; ++i) press(rig, "T");   // Disc Time
    for (int i = 0; i < 17; ++i) press(rig, "F");  // 4:15 into a track of 4:35
    ASSERT_EQ(statusText(), "Playing");
    ASSERT_TRUE(rig.runUntil([] { return trackShown() == "05"; }, 30000));
    const std::int64_t reached = rig.now();
    ASSERT_TRUE(waitForStatus(rig, "Data Track", 3000));
    EXPECT_GE(rig.now() - reached, 990);
    EXPECT_EQ(timeModeText(), "Track Time");
    EXPECT_EQ(buttonState(rig, BtnPlay), Up);
    EXPECT_EQ(buttonState(rig, BtnStop), Down);
}

// A disc whose tracks are numbered from 2: every lookup stays on tracks 2 to 6.
TEST(PlayerLoading, DiscWhoseFirstTrackIsAboveOne) {
    Rig rig(withDisc("mixed"));
    DriveReplies replies(rig.machine.interruptHandler(0x2F));
    replies.lowestTrack = 2;
    rig.machine.setInterrupt(0x2F, &replies);
    startStopped(rig);
    ASSERT_EQ(statusText(), "Stop");
    press(rig, "T");
    EXPECT_EQ(trackShown(), "02");
    EXPECT_EQ(timeShown(), "03:20");  // 15:20:10 - 12:00:00
    press(rig, "V");
    EXPECT_EQ(trackShown(), "02");
    press(rig, "1");  // no track 10 or above: committed at once, but track 1 is not
    rig.runFor(500);  // on this disc, so the number is dropped
    EXPECT_EQ(statusText(), "Stop");
    EXPECT_EQ(trackShown(), "02");
    EXPECT_EQ(trackColour(), "G+/N");
    press(rig, "P");
    rig.runFor(1500);
    EXPECT_EQ(statusText(), "Playing");
    EXPECT_EQ(trackShown(), "02");

    // Shuffle picks among tracks 3 to 6 when starting from track 2.
    press(rig, "S");
    for (int i = 0; i < 3; ++i) press(rig, "M");
    ASSERT_EQ(modeText(), "Shuffle");
    for (int round = 0; round < 20; ++round) {
        press(rig, "P");
        rig.runFor(300);
        const std::string track = trackShown();
        EXPECT_EQ(statusText(), "Playing") << track;
        EXPECT_TRUE(track >= "03" && track <= "06") << track;
        press(rig, "S");
        rig.runFor(static_cast<std::int64_t>(round) * 55);
    }
}

}  // namespace
}  // namespace tondel::testing
