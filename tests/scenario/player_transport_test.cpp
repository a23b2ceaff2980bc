// Scenarios of the transport commands on the virtual drive: play, pause, resume, stop, the
// track steps and the 15-second steps, read back from the status rows, the buttons and the
// big digits on the headless screen.
#include <gtest/gtest.h>

#include "support/player_screen.h"

namespace tondel::testing {
namespace {

// Seconds of a "MM:SS" picture.
int secondsOf(const std::string& shown) {
    return std::stoi(shown.substr(0, 2)) * 60 + std::stoi(shown.substr(3, 2));
}

// Switches a playing player from Track Time to Disc Time (Track Time → Disc Left →
// Track Left → Disc Time).
void toDiscTime(Rig& rig) {
    for (int i = 0; i < 3; ++i) press(rig, "T");
    ASSERT_EQ(timeModeText(), "Disc Time");
}

TEST(PlayerTransport, StartsStoppedShowingTheWholeDisc) {
    Rig rig;
    startStopped(rig);
    EXPECT_EQ(statusText(), "Stop");
    EXPECT_EQ(modeText(), "Normal");
    EXPECT_EQ(timeModeText(), "Disc Time");
    EXPECT_EQ(trackShown(), "12");
    EXPECT_EQ(timeShown(), "45:12");
    EXPECT_FALSE(signShown());
    EXPECT_EQ(trackColour(), "G+/N");
    EXPECT_EQ(buttonState(rig, BtnStop), Down);
    for (int button : {BtnPlay, BtnPause, BtnPrevious, BtnRewind, BtnForward, BtnNext}) {
        EXPECT_EQ(buttonState(rig, button), Up) << "button " << button;
    }
}

TEST(PlayerTransport, PlayPauseResumeAndStop) {
    Rig rig;
    startStopped(rig);

    press(rig, "P");
    EXPECT_EQ(statusText(), "Playing");
    EXPECT_EQ(timeModeText(), "Track Time");
    EXPECT_EQ(buttonState(rig, BtnPlay), Down);
    EXPECT_EQ(buttonState(rig, BtnStop), Up);
    rig.runFor(3000);
    EXPECT_EQ(trackShown(), "01");
    const int played = secondsOf(timeShown());
    EXPECT_GE(played, 2);
    EXPECT_LE(played, 4);

    press(rig, "A");
    EXPECT_EQ(statusText(), "Pause");
    EXPECT_EQ(buttonState(rig, BtnPause), Down);
    EXPECT_EQ(buttonState(rig, BtnPlay), Up);
    const std::string paused = timeShown();
    rig.runFor(3000);
    EXPECT_EQ(timeShown(), paused);

    press(rig, "P");  // resumes where it paused, not from the track's start
    rig.runFor(1200);
    EXPECT_EQ(statusText(), "Playing");
    EXPECT_EQ(buttonState(rig, BtnPause), Up);
    EXPECT_EQ(buttonState(rig, BtnPlay), Down);
    EXPECT_GE(secondsOf(timeShown()), secondsOf(paused) + 1);

    press(rig, "S");
    EXPECT_EQ(statusText(), "Stop");
    EXPECT_EQ(timeModeText(), "Disc Time");
    EXPECT_EQ(buttonState(rig, BtnStop), Down);
    EXPECT_EQ(buttonState(rig, BtnPlay), Up);
    EXPECT_EQ(trackShown(), "12");
    EXPECT_EQ(timeShown(), "45:12");
}

TEST(PlayerTransport, KeysThatDoNotApplyAreIgnored) {
    Rig rig;
    startStopped(rig);
    press(rig, "A");  // pause while stopped
    press(rig, "S");  // stop while stopped
    press(rig, "F");
    press(rig, "R");
    rig.runFor(500);
    EXPECT_EQ(statusText(), "Stop");
    EXPECT_EQ(buttonState(rig, BtnStop), Down);
    EXPECT_EQ(timeShown(), "45:12");
}

// A program that exits leaves the drive as it is; the next start takes it over. Pause
// keeps the resume position, Stop (sent twice) drops it.
TEST(PlayerTransport, NextStartTakesOverPlayingPausedOrStoppedDrive) {
    struct Case {
        std::string keys;
        std::string status;
        int downButton;
    };
    for (const Case& c : {Case{"P", "Playing", BtnPlay}, Case{"PA", "Pause", BtnPause},
                          Case{"PAS", "Stop", BtnStop}, Case{"PS", "Stop", BtnStop}}) {
        Rig rig;
        startStopped(rig);
        for (char key : c.keys) {
            press(rig, std::string(1, key));
            rig.runFor(1500);
        }
        press(rig, "X");
        ASSERT_TRUE(rig.exited);
        rig.exited = false;
        rig.start();
        rig.pass();
        EXPECT_EQ(statusText(), c.status) << c.keys;
        EXPECT_EQ(buttonState(rig, c.downButton), Down) << c.keys;
        if (c.status != "Stop") {
            EXPECT_EQ(timeModeText(), "Track Time") << c.keys;
        }
    }
}

TEST(PlayerTransport, NextAndPreviousWhileStoppedShowTheChosenTrack) {
    Rig rig;
    startStopped(rig);
    press(rig, "N");
    EXPECT_EQ(statusText(), "Stop");
    EXPECT_EQ(timeModeText(), "Track Time");
    EXPECT_EQ(trackShown(), "02");
    EXPECT_EQ(timeShown(), "03:48");  // 8:01:15 - 4:12:37
    press(rig, "V");
    EXPECT_EQ(trackShown(), "01");
    EXPECT_EQ(timeShown(), "04:10");
    press(rig, "V");  // the first track stays
    EXPECT_EQ(trackShown(), "01");
    for (int i = 0; i < 13; ++i) press(rig, "N");  // stops at the last track
    EXPECT_EQ(trackShown(), "12");
    EXPECT_EQ(timeShown(), "03:04");
    EXPECT_EQ(statusText(), "Stop");
    EXPECT_EQ(buttonState(rig, BtnStop), Down);
}

TEST(PlayerTransport, NextAndPreviousWhilePlayingMoveThePlay) {
    Rig rig;
    startStopped(rig);
    press(rig, "P");
    rig.runFor(5000);
    press(rig, "N");
    rig.runFor(1200);
    EXPECT_EQ(statusText(), "Playing");
    EXPECT_EQ(trackShown(), "02");
    EXPECT_LE(secondsOf(timeShown()), 2);
    rig.runFor(4000);
    press(rig, "V");  // back to track 1
    rig.runFor(600);
    EXPECT_EQ(trackShown(), "01");
    EXPECT_LE(secondsOf(timeShown()), 1);
    rig.runFor(4000);
    press(rig, "V");  // on the first track it starts that track again
    rig.runFor(600);
    EXPECT_EQ(trackShown(), "01");
    EXPECT_LE(secondsOf(timeShown()), 1);

    press(rig, "A");
    press(rig, "N");  // a track step while paused plays
    rig.runFor(600);
    EXPECT_EQ(statusText(), "Playing");
    EXPECT_EQ(buttonState(rig, BtnPlay), Down);
    EXPECT_EQ(buttonState(rig, BtnPause), Up);
    EXPECT_EQ(trackShown(), "02");
}

TEST(PlayerTransport, FifteenSecondStepsForwardAndBack) {
    Rig rig;
    startStopped(rig);
    press(rig, "P");
    toDiscTime(rig);
    rig.runFor(20000);
    const int before = secondsOf(timeShown());

    press(rig, "F");
    rig.runFor(300);
    const int forward = secondsOf(timeShown());
    EXPECT_GE(forward, before + 15);
    EXPECT_LE(forward, before + 16);

    press(rig, "R");
    rig.runFor(300);
    const int back = secondsOf(timeShown());
    EXPECT_GE(back, before);
    EXPECT_LE(back, before + 2);
    EXPECT_EQ(timeModeText(), "Disc Time");  // steps keep the time mode

    press(rig, "A");
    const int pausedAt = secondsOf(timeShown());
    press(rig, "F");  // a step while paused starts playback
    rig.runFor(1200);
    EXPECT_EQ(statusText(), "Playing");
    EXPECT_EQ(buttonState(rig, BtnPause), Up);
    EXPECT_EQ(buttonState(rig, BtnPlay), Down);
    EXPECT_GE(secondsOf(timeShown()), pausedAt + 16);
}

TEST(PlayerTransport, RewindBeforeTheDiscStartPlaysTheFirstTrack) {
    Rig rig;
    startStopped(rig);
    press(rig, "P");
    toDiscTime(rig);
    rig.runFor(6000);  // about 0:08 on the disc
    press(rig, "R");
    rig.runFor(100);
    EXPECT_EQ(statusText(), "Playing");
    EXPECT_EQ(trackShown(), "01");
    EXPECT_EQ(timeShown(), "00:02");  // the start of track 1
}

// Forward steps near the end of the disc start nothing new: the play runs out by itself
// and the player stops instead of jumping anywhere.
TEST(PlayerTransport, ForwardPastTheEndLetsThePlayEnd) {
    Rig rig;
    startStopped(rig);
    for (int i = 0; i < 11; ++i) press(rig, "N");
    press(rig, "P");
    toDiscTime(rig);
    for (int i = 0; i < 11; ++i) press(rig, "F");
    EXPECT_EQ(statusText(), "Playing");
    EXPECT_GE(secondsOf(timeShown()), 44 * 60 + 50);
    for (int i = 0; i < 3; ++i) press(rig, "F");  // past the end of the last track
    ASSERT_TRUE(waitForStatus(rig, "Stop", 20000));
    EXPECT_EQ(timeModeText(), "Disc Time");
    EXPECT_EQ(buttonState(rig, BtnStop), Down);
    EXPECT_EQ(timeShown(), "45:12");
}

}  // namespace
}  // namespace tondel::testing
