// Every play the player sends runs to the lead-out: the play requests of each way a play
// starts (Play, AutoPlay, track steps, 15-second steps, a typed number, Scan, Shuffle,
// Repeat) read off the bytes sent, and the end of play coming only at the lead-out.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/cd_recording_drive.h"
#include "support/player_screen.h"

namespace tondel::testing {
namespace {

constexpr std::uint8_t kPlayCommand = 132;

long framesOf(std::uint32_t address) {
    return (static_cast<long>(address >> 16 & 0xFF) * 60 + (address >> 8 & 0xFF)) * 75 +
           (address & 0xFF);
}

std::uint32_t dwordAt(const std::array<std::uint8_t, 26>& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                      bytes[at + 3] << 24);
}

// A play request as sent: its start in frames of the disc and its count.
struct SentPlay {
    long start = 0;
    long count = 0;
};

std::vector<SentPlay> playsSent(const RequestTap& tap) {
    std::vector<SentPlay> plays;
    for (const SentRequest& sent : tap.sent) {
        if (sent.header[2] != kPlayCommand) continue;
        plays.push_back({framesOf(dwordAt(sent.header, 14)),
                         static_cast<long>(static_cast<std::int32_t>(dwordAt(sent.header, 18)))});
    }
    return plays;
}

void chooseMode(Rig& rig, const std::string& mode) {
    for (int i = 0; i < 5 && modeText() != mode; ++i) press(rig, "M");
    ASSERT_EQ(modeText(), mode);
}

// Starts of the short disc's tracks and its lead-out, in frames.
constexpr long kTrack1 = 150, kTrack2 = 1650, kTrack3 = 3150, kShortLeadOut = 4650;

TEST(PlayerPlaySpan, EveryKindOfPlayCoversTheSpanToTheLeadOut) {
    struct Case {
        std::string name;
        std::function<void(Rig&)> act;
        std::vector<long> starts;  // of the plays sent, in order; 0: any start
    };
    const Case cases[] = {
        {"play", [](Rig& rig) { press(rig, "P"); }, {kTrack1}},
        {"play the last track",
         [](Rig& rig) {
             press(rig, "N");
             press(rig, "N");
             press(rig, "P");
         },
         {kTrack3}},
        {"autoplay at load",
         [](Rig& rig) {
             chooseMode(rig, "AutoPlay");
             press(rig, "C");
             ASSERT_TRUE(waitForStatus(rig, "Open", 3000));
             press(rig, "C");
             ASSERT_TRUE(waitForStatus(rig, "Playing", 5000));
         },
         {kTrack1}},
        {"next and previous while playing",
         [](Rig& rig) {
             press(rig, "P");
             press(rig, "N");
             press(rig, "N");
             press(rig, "V");
         },
         {kTrack1, kTrack2, kTrack3, kTrack2}},
        {"15-second steps",
         [](Rig& rig) {
             press(rig, "P");
             rig.runFor(3000);
             press(rig, "F");
             rig.runFor(3000);
             press(rig, "R");
             press(rig, "A");
             press(rig, "F");  // from a pause
         },
         {kTrack1, 0, 0, 0}},
        {"a forward step into the last two seconds",
         [](Rig& rig) {
             press(rig, "N");
             press(rig, "N");
             press(rig, "P");
             rig.runFor(3500);
             press(rig, "F");  // to about 1:00:40, before the lead-out at 1:02:00
         },
         {kTrack3, 0}},
        {"typed track while playing",
         [](Rig& rig) {
             press(rig, "P");
             press(rig, "3");
             rig.runFor(300);
         },
         {kTrack1, kTrack3}},
        {"scan",
         [](Rig& rig) {
             chooseMode(rig, "Scan");
             press(rig, "P");
             ASSERT_TRUE(rig.runUntil([] { return trackShown() == "03"; }, 30000));
         },
         {kTrack1, kTrack2, kTrack3}},
        {"shuffle",
         [](Rig& rig) {
             chooseMode(rig, "Shuffle");
             press(rig, "P");
             rig.runFor(45000);  // two track ends at least
         },
         {0, 0, 0}},
        {"repeat",
         [](Rig& rig) {
             chooseMode(rig, "Repeat");
             press(rig, "N");
             press(rig, "N");
             press(rig, "P");
             ASSERT_TRUE(rig.runUntil([] { return trackShown() == "01"; }, 25000));
         },
         {kTrack3, kTrack1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(withDisc("short"));
        RequestTap tap(*rig.machine.interruptHandler(0x2F));
        rig.machine.setInterrupt(0x2F, &tap);
        startStopped(rig);
        c.act(rig);
        const std::vector<SentPlay> plays = playsSent(tap);
        ASSERT_GE(plays.size(), c.starts.size());
        for (std::size_t i = 0; i < plays.size(); ++i) {
            const SentPlay& play = plays[i];
            if (i < c.starts.size() && c.starts[i] != 0) {
                EXPECT_EQ(play.start, c.starts[i]) << i;
            }
            EXPECT_GT(play.start, 0) << i;
            EXPECT_EQ(play.count, kShortLeadOut - play.start)
                << "play " << i << " from " << play.start;
        }
    }
}

// On the demo disc the last track runs from 42:07:33 to the lead-out at 45:12:00.
TEST(PlayerPlaySpan, TheLastTrackOfALongDiscPlaysToItsLeadOut) {
    Rig rig;
    RequestTap tap(*rig.machine.interruptHandler(0x2F));
    rig.machine.setInterrupt(0x2F, &tap);
    startStopped(rig);
    for (int i = 0; i < 11; ++i) press(rig, "N");
    press(rig, "P");
    const std::vector<SentPlay> plays = playsSent(tap);
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].start, (42 * 60 + 7) * 75 + 33);
    EXPECT_EQ(plays[0].count, (45 * 60 + 12) * 75 - plays[0].start);
}

// The play of the last track ends when the track does, not two seconds before: "Stop" then
// shows with the disc time and the first track current, as at any end of play.
TEST(PlayerPlaySpan, TheEndOfPlayComesAtTheLeadOut) {
    Rig rig(withDisc("short"));
    startStopped(rig);
    press(rig, "N");
    press(rig, "N");
    press(rig, "P");
    const std::int64_t began = rig.now();
    rig.runFor(19500);
    EXPECT_EQ(statusText(), "Playing");
    EXPECT_EQ(trackShown(), "03");
    ASSERT_TRUE(waitForStatus(rig, "Stop", 2000));
    EXPECT_LE(rig.now() - began, 20500);
    EXPECT_EQ(timeModeText(), "Disc Time");
    EXPECT_EQ(buttonState(rig, BtnStop), Down);
    EXPECT_EQ(buttonState(rig, BtnPlay), Up);
    press(rig, "T");
    EXPECT_EQ(trackShown(), "01");
}

}  // namespace
}  // namespace tondel::testing
