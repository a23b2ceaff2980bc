// The drive's transport buttons: acting alone over a disc's tracks (play, pause, resume,
// stop, next, previous, seeks within the track), what they refuse, and the keys they press
// on an attached player instead.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cdrom/open_disc.h"
#include "platform/drive/drive_requests.h"
#include "platform/drive/drive_transport.h"
#include "support/result_check.h"

namespace {

using namespace tondel::platform;
using tondel::testing::failureOf;
using A = TransportAction;

// Tables write this as {action, argument, afterMs}, with 0 for what is left out. For Play the
// argument is a track, 0 naming none; for SeekBy it is a signed step and for SeekTo a place in the
// track, both in milliseconds.
struct Press {
    A action;
    std::int64_t argument = 0;
    std::int64_t afterMs = 0;  // how long the drive's clock runs on after the press
};

// A drive holding a built-in disc, its clock moved on by hand.
class TransportRig {
  public:
    // The clock handed to holding_ reads nowMs_ through this, so a rig has to stay where it was
    // built: a copy's drive would go on reading the first rig's clock. Time moves only here and in
    // press.
    explicit TransportRig(const std::string& disc = "demo")
        : holding_([this] { return nowMs_; }, *openDisc(disc)) {
        nowMs_ += 2000;  // spun up
    }

    // The button acts before the clock moves, so the outcome tells of the moment of the press and
    // the next view() shows the drive afterMs later.
    TransportOutcome press(const Press& press, bool player = false) {
        const TransportOutcome outcome =
            pressTransport(holding_, press.action, press.argument, player);
        nowMs_ += press.afterMs;
        return outcome;
    }
    TransportView view() { return transportView(holding_); }
    // Seconds from the track's start.
    std::int64_t seconds() { return view().positionFrames / 75; }
    DriveHolding& holding() { return holding_; }

  private:
    // Members are built in this order, so the clock given to holding_ finds 0 here even if it is
    // read during construction.
    std::int64_t nowMs_ = 0;
    DriveHolding holding_;
};

struct AloneCase {
    const char* name;
    std::vector<Press> presses;
    TransportStatus status;
    int track;
    std::int64_t seconds;
};

void checkAlone(const AloneCase& test) {
    SCOPED_TRACE(test.name);
    TransportRig rig;
    for (const Press& press : test.presses) {
        const TransportOutcome outcome = rig.press(press);
        EXPECT_TRUE(outcome.result.ok()) << failureOf(outcome.result);
        EXPECT_TRUE(outcome.presses.empty());
    }
    const TransportView view = rig.view();
    EXPECT_EQ(view.status, test.status);
    EXPECT_EQ(view.track, test.track);
    EXPECT_EQ(rig.seconds(), test.seconds);
}

TEST(DriveTransport, AloneTheButtonsActOnTheDrive) {
    // Seconds add up the time spent playing, not the time passed: play 2000, pause for 3000,
    // resume for 1000 ends at 3. A step counts from the present place, 2 s plus 30 s giving 32,
    // and is held at 0 going back, as 10 s less 60 s shows. Going forward it may leave the track:
    // 1 s plus 600 s lands at the start of track 2, or stops the drive if track 12, the last, was
    // playing.
    const std::vector<AloneCase> cases = {
        {"play from the first track", {{A::Play, 0, 3000}}, TransportStatus::Playing, 1, 3},
        {"play a track", {{A::Play, 3, 1000}}, TransportStatus::Playing, 3, 1},
        {"pause keeps the place",
         {{A::Play, 0, 4000}, {A::Pause, 0, 5000}},
         TransportStatus::Paused,
         1,
         4},
        {"play resumes a pause where it was",
         {{A::Play, 0, 4000}, {A::Pause, 0, 5000}, {A::Play, 0, 1000}},
         TransportStatus::Playing,
         1,
         5},
        {"play-pause pauses a play, then resumes it",
         {{A::Play, 0, 2000}, {A::PlayPause, 0, 3000}, {A::PlayPause, 0, 1000}},
         TransportStatus::Playing,
         1,
         3},
        {"stop ends a play, and play then starts the track over",
         {{A::Play, 2, 9000}, {A::Stop}, {A::Play, 0, 1000}},
         TransportStatus::Playing,
         2,
         1},
        {"stop ends a paused play",
         {{A::Play, 0, 2000}, {A::Pause}, {A::Stop}},
         TransportStatus::Stopped,
         1,
         0},
        {"next plays the next track",
         {{A::Play, 0, 5000}, {A::Next, 0, 1000}},
         TransportStatus::Playing,
         2,
         1},
        {"next while paused plays it",
         {{A::Play, 0, 5000}, {A::Pause}, {A::Next, 0, 1000}},
         TransportStatus::Playing,
         2,
         1},
        {"previous plays the track before",
         {{A::Play, 5, 5000}, {A::Previous, 0, 1000}},
         TransportStatus::Playing,
         4,
         1},
        {"previous at the first track starts it over",
         {{A::Play, 0, 30000}, {A::Previous, 0, 1000}},
         TransportStatus::Playing,
         1,
         1},
        {"next while stopped picks a track and plays nothing",
         {{A::Next}, {A::Next}},
         TransportStatus::Stopped,
         3,
         0},
        {"next while stopped picks the track a play starts",
         {{A::Next}, {A::Next}, {A::Play, 0, 1000}},
         TransportStatus::Playing,
         3,
         1},
        {"seek on", {{A::Play, 0, 2000}, {A::SeekBy, 30000}}, TransportStatus::Playing, 1, 32},
        {"seek back before the start stops at it",
         {{A::Play, 2, 10000}, {A::SeekBy, -60000}},
         TransportStatus::Playing,
         2,
         0},
        {"seek past the track's end plays the next",
         {{A::Play, 0, 1000}, {A::SeekBy, 600000}},
         TransportStatus::Playing,
         2,
         0},
        {"seek past the last track's end stops",
         {{A::Play, 12, 1000}, {A::SeekBy, 600000}},
         TransportStatus::Stopped,
         12,
         0},
        {"a seek while paused stays paused there",
         {{A::Play, 0, 2000}, {A::Pause}, {A::SeekTo, 60000, 3000}},
         TransportStatus::Paused,
         1,
         60},
        {"a position within the track",
         {{A::Play, 3, 1000}, {A::SeekTo, 100000, 1000}},
         TransportStatus::Playing,
         3,
         101},
    };
    for (const AloneCase& test : cases) checkAlone(test);
}

TEST(DriveTransport, APlayRunsToTheEndOfTheDiscAndASeekKeepsThatEnd) {
    TransportRig rig("short");  // three 20-second tracks
    rig.press({A::Play, 0, 1000});
    rig.press({A::SeekBy, 15000, 0});
    AudioStatusInfo audio;
    ASSERT_EQ(rig.holding().drive.audioStatus(audio), DeviceError::None);
    // The end is counted from the disc's zero point: the 2 s pause before track 1 plus three
    // tracks of 20 s make 62 s, or 4650 frames.
    EXPECT_EQ(redBookFrame(audio.end), std::optional<std::int64_t>(62 * 75));
    // On through the next track's start: the drive plays on by itself.
    rig.press({A::Play, 0, 10000});
    // Play with no track leaves a running play alone: 16 s plus 10 s falls in track 2, while a
    // track 1 started over would be only 10 s in.
    EXPECT_EQ(rig.view().status, TransportStatus::Playing);
    EXPECT_EQ(rig.view().track, 2);
}

struct RefusedCase {
    const char* name;
    std::string disc;
    std::vector<Press> before;
    Press press;
    const char* reason;
};

void checkRefused(const RefusedCase& test) {
    SCOPED_TRACE(test.name);
    TransportRig rig(test.disc);
    for (const Press& press : test.before) rig.press(press);
    const TransportOutcome outcome = rig.press(test.press);
    EXPECT_FALSE(outcome.result.ok());
    EXPECT_NE(failureOf(outcome.result).find(test.reason), std::string::npos)
        << failureOf(outcome.result);
    EXPECT_FALSE(outcome.acted);
}

TEST(DriveTransport, WhatCannotBeDoneIsRefusedWithAReason) {
    // A data disc is refused in the words used for an empty drive, while on a mixed disc the data
    // track is named. SeekTo has to land inside the track: 20000 on a track of 20 s is its very
    // end and already outside, where SeekBy would go on to the next track.
    const std::vector<RefusedCase> cases = {
        {"no disc", "empty", {}, {A::Play}, "no disc to play"},
        {"a data disc", "data", {}, {A::Play}, "no disc to play"},
        {"pause with nothing playing", "demo", {}, {A::Pause}, "nothing plays"},
        {"seek with nothing playing", "demo", {}, {A::SeekBy, 5000}, "nothing plays"},
        {"next from the last track", "demo", {{A::Play, 12}}, {A::Next}, "track 12 is the last"},
        {"a track the disc lacks", "demo", {}, {A::Play, 13}, "the disc has no track 13"},
        {"a data track", "mixed", {}, {A::Play, 1}, "track 1 is a data track"},
        {"a position past the track",
         "short",
         {{A::Play}},
         {A::SeekTo, 20000},
         "the position lies outside the track"},
    };
    for (const RefusedCase& test : cases) checkRefused(test);
}

TEST(DriveTransport, TheTrayOpenRefusesEveryButton) {
    TransportRig rig;
    rig.press({A::Play, 0, 1000});
    // Ejected in the middle of a play, so the refusals below come from the open tray and not from
    // an idle drive; the loop proves nothing unless the eject worked.
    ASSERT_TRUE(rig.holding().panel.eject().ok());
    for (A action : {A::Play, A::Pause, A::Stop, A::Next, A::Previous, A::SeekBy}) {
        EXPECT_FALSE(rig.press({action, 0}).result.ok());
    }
    EXPECT_FALSE(rig.view().playable);
}

struct PlayerCase {
    const char* name;
    std::vector<Press> before;  // pressed on the drive alone first
    Press press;
    const char* keys;
};

void checkPlayerKeys(const PlayerCase& test) {
    SCOPED_TRACE(test.name);
    TransportRig rig;
    for (const Press& press : test.before) rig.press(press);
    // Taken after the presses in before and compared at the end. The press under test lets no time
    // pass, so a change of status or track could only come from the drive acting on it.
    const TransportView before = rig.view();
    const TransportOutcome outcome = rig.press(test.press, true);
    EXPECT_TRUE(outcome.result.ok()) << failureOf(outcome.result);
    EXPECT_EQ(outcome.presses, test.keys);
    EXPECT_FALSE(outcome.acted);
    // The player acts on its keys: the drive is left as it was.
    EXPECT_EQ(rig.view().status, before.status);
    EXPECT_EQ(rig.view().track, before.track);
}

TEST(DriveTransport, WithAPlayerTheButtonsAreItsKeys) {
    // What a button sends depends on the drive's own state: play-pause is A during a play and P
    // during a pause. One F or R moves 15 s, so 30000 becomes FF and -15000 becomes R. A track
    // number is typed digit by digit, 12 as 1 and then 2.
    const std::vector<PlayerCase> cases = {
        {"play", {}, {A::Play}, "P"},
        {"pause", {{A::Play}}, {A::Pause}, "A"},
        {"play-pause while playing", {{A::Play}}, {A::PlayPause}, "A"},
        {"play-pause while paused", {{A::Play}, {A::Pause}}, {A::PlayPause}, "P"},
        {"stop", {{A::Play}}, {A::Stop}, "S"},
        {"next", {}, {A::Next}, "N"},
        {"previous", {}, {A::Previous}, "V"},
        {"a track, typed", {{A::Play}}, {A::Play, 12}, "12"},
        {"a track while paused: stopped first, as the player takes no digits then",
         {{A::Play}, {A::Pause}},
         {A::Play, 3},
         "S3"},
        {"seek in the player's steps", {{A::Play}}, {A::SeekBy, 30000}, "FF"},
        {"seek back in the player's steps", {{A::Play}}, {A::SeekBy, -15000}, "R"},
    };
    for (const PlayerCase& test : cases) checkPlayerKeys(test);
}

// Steps of 15 s cannot make 20 s, nor the 69 s that then lead from 21 s to 90 s. The drive plays
// from the wanted position itself, which shows as acted being set with no keys to press.
TEST(DriveTransport, WithAPlayerASeekItsStepsCannotMakeIsAPlayFromThePosition) {
    TransportRig rig;
    rig.press({A::Play, 2, 1000});
    for (const Press& press : {Press{A::SeekBy, 20000}, Press{A::SeekTo, 90000}}) {
        const TransportOutcome outcome = rig.press(press, true);
        EXPECT_TRUE(outcome.result.ok() && outcome.presses.empty() && outcome.acted)
            << failureOf(outcome.result) << " " << outcome.presses;
    }
    const TransportView view = rig.view();
    EXPECT_TRUE(view.status == TransportStatus::Playing && view.track == 2);
    EXPECT_EQ(rig.seconds(), 90);
    // Refused as alone: nothing reaches the player.
    const TransportOutcome refused = rig.press({A::Play, 40}, true);
    // The check against the disc comes before any typing: 4 and 0 are not sent for a track that is
    // not there.
    EXPECT_TRUE(!refused.result.ok() && refused.presses.empty());
}

// The two words of a request are the action and its argument. Actions 0 and 9, track 100 and a
// step of INT64_MIN, which has no positive counterpart in 64 bits, are each answered with
// GeneralFailure in the first word.
TEST(DriveTransport, TheRequestsWordsAreChecked) {
    TransportRig rig;
    for (const Message& request :
         {makeMessage(MessageKind::Transport, {0, 0}), makeMessage(MessageKind::Transport, {9, 0}),
          makeMessage(MessageKind::Transport, {static_cast<std::int64_t>(A::Play), 100}),
          makeMessage(MessageKind::Transport, {static_cast<std::int64_t>(A::SeekBy), INT64_MIN})}) {
        const Answer answer = answerRequest(rig.holding(), request);
        EXPECT_EQ(answer.reply.words[0], static_cast<std::int64_t>(DeviceError::GeneralFailure));
    }
    // None of the four requests may have started anything; without this check, the play below
    // could hide one that did.
    EXPECT_EQ(rig.view().status, TransportStatus::Stopped);
    const Answer played =
        answerRequest(rig.holding(),
                      makeMessage(MessageKind::Transport, {static_cast<std::int64_t>(A::Play), 2}));
    EXPECT_EQ(played.reply.words[0], 1);
    EXPECT_TRUE(played.changed);
    EXPECT_EQ(rig.view().track, 2);
}

}  // namespace
