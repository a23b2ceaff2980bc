// The waits that sleep until something can change, against the old loop that woke every
// clock tick: the same scripted run under both, compared pass by pass. Every pass of the
// new waits must find the screen and the records just as the old loop's pass at that time
// did, and every pass of the old loop that the new waits skipped must have changed nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/cdrom/front_panel.h"
#include "platform/console/console_state.h"
#include "platform/console/wakeups.h"
#include "support/result_check.h"
#include "support/rig.h"

namespace tondel {
namespace {

using platform::WaitRule;
using testing::Rig;
using testing::RigOptions;

// Keys typed at a time, or a button pressed on the drive.
struct Step {
    std::int64_t atMs;
    std::string keys;
    std::function<void(platform::FrontPanel&)> atDrive;
};

struct Scenario {
    RigOptions options;
    std::vector<Step> steps;
    std::int64_t endMs;
};

// What one pass leaves behind: every cell of the screen and the records a later pass reads.
// DiscInfo's frames are left out: every pass that uses them reads them afresh first.
std::string picture(Rig& rig) {
    const MainRecords& r = rig.records;
    std::string text;
    for (const platform::Cell& cell : rig.console.screen().cells()) {
        text += static_cast<char>(cell.character);
        text += static_cast<char>(cell.attribute);
    }
    char records[256];
    std::snprintf(records, sizeof records,
                  "|st %d %d %d %.2f %d|disc %d %d %d %d %d|drive %d %d %d %d %d %d|load %.2f",
                  r.state.status, r.state.playMode, r.state.timeMode,
                  r.state.entryTime.value_or(-1), r.state.entryTrack, r.disc.firstTrack,
                  r.disc.currentTrack, r.disc.minutes, r.disc.seconds, r.disc.trackIndex,
                  r.drive.driveNumber, r.drive.busy, r.drive.paused, r.drive.doorClosed,
                  r.drive.doorLocked, r.drive.lastError, LoadStartTime());
    text += records;
    for (const ButtonRecord& button : r.buttons) text += std::to_string(button.state);
    return text;
}

struct Pass {
    std::int64_t endMs;
    std::string picture;
};

// Where two pictures part: the first differing cell, and both records.
std::string difference(const std::string& a, const std::string& b) {
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    const std::size_t cells = platform::Screen::kColumns * 2;
    const auto records = [](const std::string& p) { return p.substr(p.find('|')); };
    return "first difference at row " + std::to_string(at / cells) + " column " +
           std::to_string(at % cells / 2) + "\n  " + records(a) + "\n  " + records(b);
}

std::vector<Pass> run(const Scenario& scenario, WaitRule rule) {
    Rig rig(scenario.options);
    rig.console.rule = rule;
    for (const Step& step : scenario.steps) {
        if (step.atDrive) {
            rig.frontEnd.happen(step.atMs, [&rig, &step] { step.atDrive(*rig.panel()); });
        } else {
            rig.frontEnd.keys(step.keys, step.atMs);
        }
    }
    // Both runs end at the same clock tick.
    const std::int64_t startDay = rig.console.dayClockMs();
    const std::int64_t end = platform::tickAtOrAfter(startDay + scenario.endMs) - startDay;
    rig.frontEnd.setHorizon(end);
    rig.start();
    std::vector<Pass> passes;
    while (rig.now() < end && rig.pass()) passes.push_back({rig.now(), picture(rig)});
    return passes;
}

// Every pass of `fresh` matches the old loop's passes at its time, one for one; every old
// pass at a time the fresh run skipped leaves what the fresh run's last pass left.
void expectSameRun(const std::vector<Pass>& old, const std::vector<Pass>& fresh) {
    std::map<std::int64_t, std::vector<const Pass*>> freshAt;
    for (const Pass& pass : fresh) freshAt[pass.endMs].push_back(&pass);
    std::map<std::int64_t, std::size_t> seen;
    const std::string start = "(before the first pass)";
    const std::string* last = &start;
    int skipped = 0;
    for (const Pass& pass : old) {
        const auto found = freshAt.find(pass.endMs);
        if (found == freshAt.end()) {
            ++skipped;
            ASSERT_TRUE(pass.picture == *last)
                << "a skipped pass at " << pass.endMs
                << " ms changed: " << difference(pass.picture, *last);
            continue;
        }
        const std::size_t n = seen[pass.endMs]++;
        ASSERT_LT(n, found->second.size()) << "the old loop made more passes at " << pass.endMs;
        ASSERT_TRUE(pass.picture == found->second[n]->picture)
            << "the passes at " << pass.endMs
            << " ms differ: " << difference(pass.picture, found->second[n]->picture);
        last = &found->second[n]->picture;
    }
    for (const auto& [at, passes] : freshAt) {
        ASSERT_EQ(seen[at], passes.size()) << "a pass at " << at << " ms the old loop did not make";
    }
    EXPECT_GT(skipped, 0);
}

std::size_t passesBetween(const std::vector<Pass>& passes, std::int64_t from, std::int64_t to) {
    std::size_t n = 0;
    for (const Pass& pass : passes) n += pass.endMs > from && pass.endMs <= to ? 1 : 0;
    return n;
}

void eject(platform::FrontPanel& panel) {
    EXPECT_TRUE(tondel::testing::succeeded(panel.eject()));
}
void closeTray(platform::FrontPanel& panel) {
    EXPECT_TRUE(tondel::testing::succeeded(panel.close()));
}

// The demo disc: stopped, play, pause and resume, the four time modes, a typed track
// number while playing and one while stopped, the tray from the keys and at the drive,
// the Info window open while it plays, and a play stepped forward through the pregap
// before track 3 (whose frames fall between the seconds of the other times shown).
Scenario demoDisc() {
    return Scenario{RigOptions{},
                    {
                        {20'000, "P", {}},
                        {35'000, "A", {}},
                        {40'000, "P", {}},
                        {45'000, "T", {}},
                        {50'000, "T", {}},
                        {55'000, "T", {}},
                        {60'000, "T", {}},
                        {62'000, "3", {}},
                        {70'000, "1", {}},
                        {70'600, "2", {}},
                        {80'000, "I", {}},
                        {86'000, "C", {}},
                        {90'000, "", eject},
                        {95'000, "", closeTray},
                        {105'000, "S", {}},
                        {110'000, "5", {}},
                        {120'000, "C", {}},
                        {125'000, "C", {}},
                        {135'000, "L", {}},
                        {137'000, "U", {}},
                        {140'000, "P", {}},
                        {142'000, "2", {}},
                        {146'000, "FFFFFFFFFFFFFFF", {}},
                        {158'000, "TTT", {}},
                    },
                    170'000};
}

// The short disc (three 20-second tracks): Scan to the end of the disc, Shuffle, Repeat
// round from the last track to the first, and play that runs out at the end of the disc.
Scenario shortDisc() {
    RigOptions options;
    options.disc = "short";
    return Scenario{options,
                    {
                        {3'000, "MMP", {}},
                        {45'000, "MP", {}},
                        {110'000, "M", {}},
                        {111'000, "N", {}},
                        {170'000, "MMMS", {}},
                        {172'000, "NNP", {}},
                    },
                    200'000};
}

TEST(WaitRule, DemoDiscRunsPassForPassAsUnderTheTickLoop) {
    const Scenario scenario = demoDisc();
    const std::vector<Pass> old = run(scenario, WaitRule::EveryTick);
    const std::vector<Pass> fresh = run(scenario, WaitRule::OnChange);
    expectSameRun(old, fresh);
    // Stopped, nothing can change: the first frame, then no pass until the key.
    EXPECT_LE(passesBetween(fresh, 1'000, 19'999), 0u);
    // Playing: the second of each time the screen can show, not every tick.
    EXPECT_LE(passesBetween(fresh, 22'000, 32'000), 10u * 4);
    EXPECT_GE(passesBetween(old, 22'000, 32'000), 10u * 18);
}

TEST(WaitRule, ScanShuffleAndRepeatRunPassForPassAsUnderTheTickLoop) {
    const Scenario scenario = shortDisc();
    expectSameRun(run(scenario, WaitRule::EveryTick), run(scenario, WaitRule::OnChange));
}

// No disc behind a closed door: ten seconds of load attempts, then "No Disc!"; a disc put
// in at the drive loads when the tray closes and, in AutoPlay, plays its first track,
// which is a data track here: the load, the play and "Data Track" follow one another.
TEST(WaitRule, LoadRetriesAndNoDiscRunPassForPassAsUnderTheTickLoop) {
    RigOptions options;
    options.disc = "empty";
    const Scenario scenario{options,
                            {
                                {15'000, "", eject},
                                {16'000, "",
                                 [](platform::FrontPanel& panel) {
                                     EXPECT_TRUE(tondel::testing::succeeded(panel.insert("mixed")));
                                 }},
                                {16'500, "M", {}},
                                {17'000, "", closeTray},
                                {25'000, "NP", {}},
                            },
                            60'000};
    const std::vector<Pass> fresh = run(scenario, WaitRule::OnChange);
    expectSameRun(run(scenario, WaitRule::EveryTick), fresh);
    EXPECT_LE(passesBetween(fresh, 100, 14'000), 4u);  // the load attempt and its time-out
}

// Without the CD extension the status box shows the date and a running clock.
TEST(WaitRule, ClockRowsWithoutTheExtensionRunPassForPassAsUnderTheTickLoop) {
    RigOptions options;
    options.cdrom = "none";
    const Scenario scenario{options, {{30'000, "I", {}}, {33'000, "C", {}}}, 70'000};
    const std::vector<Pass> fresh = run(scenario, WaitRule::OnChange);
    expectSameRun(run(scenario, WaitRule::EveryTick), fresh);
    EXPECT_LE(passesBetween(fresh, 40'000, 70'000), 30u + 1);
}

}  // namespace
}  // namespace tondel
