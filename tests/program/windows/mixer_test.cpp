// The mixer window: its screen while open, Lower and Raise within the limits,
// the two selectors, the gauges and percentages, the card's accesses, and the
// screen put back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/console/headless.h"
#include "player/player.h"
#include "support/screen_rig.h"
#include "support/window_watch.h"
#include "windows/windows.h"

namespace tondel {
namespace {

using platform::cellColour;
using platform::screenRow;
using platform::screenText;
using testing::RigOptions;
using testing::WindowRig;
using testing::windowRow;

// The keys of the Lower and Raise buttons.
constexpr int kLower = kKeyLeft;
constexpr int kRaise = kKeyRight;

// A220 puts the card at port base 220h, so the mixer chip answers at 224h (register select) and
// 225h (data), the two ports the last test takes over.
RigOptions withBlaster(bool mouse = true) {
    RigOptions options;
    options.blaster = "A220 I5 D1 T4";
    options.mouse = mouse;
    return options;
}

// A gauge's cells: 'g' bright green, 'r' bright red, '.' dark grey, '?'
// anything else.
std::string gaugeColours(int row) {
    // Colour is the only sign of the level, since the fifteen blocks in columns 37 to 51 look
    // alike whether lit or not. A level of 13 reads as twelve g, one r and two dots.
    std::string cells;
    for (int column = 37; column < 52; ++column) {
        const std::string colour = cellColour(row, column);
        cells += colour == "G+/N" ? 'g' : colour == "R+/N" ? 'r' : colour == "N+/N" ? '.' : '?';
    }
    return cells;
}

// The field is right-aligned in four columns, so 100% fills it and 0% comes with two blanks in
// front.
std::string percent(int row) {
    return screenText(row, 54, 4);
}
std::string channelLabel() {
    return screenText(16, 33, 8);
}
std::string sideLabel() {
    return screenText(16, 43, 7);
}

void settleWithMixer(WindowRig& rig) {
    testing::settle(rig);
    ASSERT_NE(rig.mixer, nullptr);
}

// MYMIXER keeps control until Ok is chosen, so the whole session has to be queued before this
// call.
void runMixer(WindowRig& rig) {
    MainRecords& r = rig.records;
    MYMIXER(r.buttons, r.drive, r.disc, r.tracks, r.state, r.mouse);
}

TEST(WindowsMixer, OpensOnMasterAndBothSidesWithGaugesMatchingTheCard) {
    WindowRig rig(withBlaster());
    settleWithMixer(rig);
    // The high four bits are the left level and the low four the right one, each out of 15. 0xC8
    // gives 12 and 8, shown as 80% and 53%; 0x5F below gives 5 and 15, shown as 33% and 100%.
    rig.mixer->setReg(0x22, 0xC8);
    rig.mixer->setReg(0x28, 0x5F);
    const std::string area = SAVESCREEN(9, 16, 17, 61);
    const std::string lastRow = SAVESCREEN(24, 0, 24, 79);
    const std::string colour = SETCOLOR();
    const std::int64_t t0 = rig.now();
    rig.watch.limit(t0 + 30'000);

    rig.watch.at(t0 + 500, [&] {
        EXPECT_EQ(windowRow(9), "┌──────────────── SB mixer ──────────────────┐");
        EXPECT_EQ(windowRow(10), "│   Master    Left   ■■■■■■■■■■■■■■■   80%   │");
        EXPECT_EQ(windowRow(11), "│            Right   ■■■■■■■■■■■■■■■   53%   │");
        EXPECT_EQ(windowRow(12), "│       CD    Left   ■■■■■■■■■■■■■■■   33%   │");
        EXPECT_EQ(windowRow(13), "│            Right   ■■■■■■■■■■■■■■■  100%   │");
        EXPECT_EQ(windowRow(14), "└────────────────────────────────────────────┘");
        EXPECT_EQ(windowRow(15), "┌────────────┐  ┌────────┐┌───────┐ ┌───┐┌───┐");
        EXPECT_EQ(windowRow(16), "│     Ok     │  │ Master ││  L+R  │ │ ← ││ → │");
        EXPECT_EQ(windowRow(17), "└────────────┘  └────────┘└───────┘ └───┘└───┘");
        EXPECT_EQ(gaugeColours(10), "gggggggggggg...");
        EXPECT_EQ(gaugeColours(11), "gggggggg.......");
        EXPECT_EQ(gaugeColours(12), "ggggg..........");
        EXPECT_EQ(gaugeColours(13), "ggggggggggggrrr");
        EXPECT_EQ(cellColour(9, 34), "B+/N");
        EXPECT_EQ(cellColour(10, 20), "G/N");
        EXPECT_EQ(cellColour(12, 24), "G/N");
        EXPECT_EQ(cellColour(10, 30), "R/N");
        EXPECT_EQ(cellColour(13, 29), "R/N");
        EXPECT_EQ(cellColour(10, 56), "GR+/N");
        EXPECT_EQ(cellColour(16, 22), "R+/W");  // O of Ok
        EXPECT_EQ(cellColour(16, 34), "R+/W");  // M of Master
        EXPECT_EQ(cellColour(16, 46), "R+/W");  // + of L+R
        EXPECT_EQ(cellColour(16, 31), "W/W");
        EXPECT_EQ(SAVESCREEN(24, 0, 24, 79), lastRow);
    });
    rig.frontEnd.key('o', t0 + 1000);

    runMixer(rig);

    EXPECT_EQ(rig.watch.pending(), 0);
    EXPECT_LT(rig.now(), t0 + 1500);
    EXPECT_EQ(SAVESCREEN(9, 16, 17, 61), area);
    EXPECT_EQ(SETCOLOR(), colour);
    EXPECT_EQ(rig.mixer->reg(0x22), 0xC8);
    EXPECT_EQ(rig.mixer->reg(0x28), 0x5F);
    EXPECT_TRUE(rig.mouseDriver.visible());
}

// One input of a scripted session and what the window and the card show after
// it.
struct Step {
    int key;          // a key code, or 0 for a click
    int row, column;  // the cell clicked when key is 0
    const char* channel;
    const char* side;
    int master;  // register 22h
    int cd;      // register 28h
};

// Runs one session: the registers get their start values, input i (from 0) arrives at t0 + 1000 *
// (i + 1), its check follows 800 later, and a closing O comes 1000 after the last input. With
// three steps the inputs fall at 1000, 2000 and 3000 and the O at 4000.
void play(WindowRig& rig, const std::vector<Step>& steps, int master, int cd) {
    settleWithMixer(rig);
    rig.mixer->setReg(0x22, static_cast<std::uint8_t>(master));
    rig.mixer->setReg(0x28, static_cast<std::uint8_t>(cd));
    const std::int64_t t0 = rig.now();
    rig.watch.limit(t0 + 1000 * static_cast<std::int64_t>(steps.size()) + 10'000);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        const std::int64_t at = t0 + 1000 * static_cast<std::int64_t>(i + 1);
        if (step.key != 0) {
            rig.frontEnd.key(step.key, at);
        } else {
            rig.frontEnd.click(step.row, step.column, at);
        }
        // step and i are captured by value because the callback runs inside runMixer, after this
        // loop has ended and its variables are gone.
        rig.watch.at(at + 800, [&rig, step, i] {
            EXPECT_EQ(channelLabel(), step.channel) << "step " << i + 1;
            EXPECT_EQ(sideLabel(), step.side) << "step " << i + 1;
            EXPECT_EQ(rig.mixer->reg(0x22), step.master) << "step " << i + 1;
            EXPECT_EQ(rig.mixer->reg(0x28), step.cd) << "step " << i + 1;
            // The gauges show what the card holds.
            const int levels[] = {step.master >> 4, step.master & 15, step.cd >> 4, step.cd & 15};
            for (int k = 0; k < 4; ++k) {
                const std::string colours = gaugeColours(10 + k);
                // The index of the first dark cell equals the number of lit ones: ggggg followed
                // by dots gives 5. At level 15 no cell is dark and find returns npos, which stands
                // for 15 here.
                EXPECT_EQ(static_cast<int>(
                              colours.find('.') == std::string::npos ? 15 : colours.find('.')),
                          levels[k])
                    << "step " << i + 1 << " gauge " << k + 1;
            }
        });
    }
    rig.frontEnd.key('O', t0 + 1000 * static_cast<std::int64_t>(steps.size() + 1));
    runMixer(rig);
    EXPECT_EQ(rig.watch.pending(), 0);
}

// With L+R each side moves by one and stops at its own limit, without holding the other back: from
// 0xE3 two raises give 0xF4 and then 0xF5.
TEST(WindowsMixer, LowerAndRaiseHoldEachSelectedLevelWithinItsLimits) {
    const char* m = " Master ";
    const char* both = "  L+R  ";
    {
        WindowRig rig(withBlaster());
        play(rig,
             {
                 {kRaise, 0, 0, m, both, 0xF4, 0x10},  // left reaches 15
                 {kRaise, 0, 0, m, both, 0xF5, 0x10},  // left stays, right still rises
                 {0, 16, 59, m, both, 0xF6, 0x10},     // a click on the raise button
                 {kLower, 0, 0, m, both, 0xE5, 0x10},
                 {0, 16, 54, m, both, 0xD4, 0x10},  // a click on the lower button
             },
             0xE3, 0x10);
    }
    WindowRig rig(withBlaster());
    // Stopping at a limit loses the balance between the sides: CD goes from 0x10 to 0x00 and the
    // next raise gives 0x11, not 0x10. Master keeps 0x33 while CD is selected.
    play(rig,
         {
             {'M', 0, 0, "   CD   ", both, 0x33, 0x10},
             {kLower, 0, 0, "   CD   ", both, 0x33, 0x00},  // right stays at 0
             {kLower, 0, 0, "   CD   ", both, 0x33, 0x00},
             {kRaise, 0, 0, "   CD   ", both, 0x33, 0x11},
         },
         0x33, 0x10);
}

// The hot key belongs to the word now shown, so it changes as the selector advances. The side goes
// from L+R to Left with +, on to Right with L and back to L+R by the click; lower case works too.
TEST(WindowsMixer, SelectorsAdvanceOnlyOnTheirCurrentHotKey) {
    WindowRig rig(withBlaster());
    const char* m = " Master ";
    const char* cd = "   CD   ";
    // Both registers start at 0x55, far from 0 and 15, so each Lower or Raise changes just the
    // digits of the selected channel and side. Raising Left alone turns 0x55 into 0x65.
    play(rig,
         {
             {'C', 0, 0, m, "  L+R  ", 0x55, 0x55},  // C while Master shows: nothing
             {'L', 0, 0, m, "  L+R  ", 0x55, 0x55},  // L while L+R shows: nothing
             {'+', 0, 0, m, " Left  ", 0x55, 0x55},
             {kRaise, 0, 0, m, " Left  ", 0x65, 0x55},
             {'+', 0, 0, m, " Left  ", 0x65, 0x55},
             {'R', 0, 0, m, " Left  ", 0x65, 0x55},
             {'l', 0, 0, m, " Right ", 0x65, 0x55},
             {kRaise, 0, 0, m, " Right ", 0x66, 0x55},
             {'M', 0, 0, cd, " Right ", 0x66, 0x55},
             {'M', 0, 0, cd, " Right ", 0x66, 0x55},  // M while CD shows: nothing
             {kLower, 0, 0, cd, " Right ", 0x66, 0x54},
             {0, 16, 46, cd, "  L+R  ", 0x66, 0x54},  // a click always advances
             {kLower, 0, 0, cd, "  L+R  ", 0x66, 0x43},
             {0, 16, 36, m, "  L+R  ", 0x66, 0x43},
             {0, 16, 50, m, " Left  ", 0x66, 0x43},
             {kLower, 0, 0, m, " Left  ", 0x56, 0x43},
             {27, 0, 0, m, " Left  ", 0x56, 0x43},  // Esc does not close the window
         },
         0x55, 0x55);
}

TEST(WindowsMixer, GaugesShowLevelsAsLitCellsAndRoundedPercentages) {
    testing::ScreenRig rig;
    // Percentages are level * 100 / 15 rounded to the nearest whole number: level 4 is 26.67 and
    // shows 27%, where cutting off would give 26%.
    const char* const percentages[16] = {"  0%", "  7%", " 13%", " 20%", " 27%", " 33%",
                                         " 40%", " 47%", " 53%", " 60%", " 67%", " 73%",
                                         " 80%", " 87%", " 93%", "100%"};
    for (int level = 0; level <= 15; ++level) {
        // A foreign colour is set on each turn so that the check below proves MAKEJAUGES selects
        // GR+/N itself and leaves it selected.
        SETCOLOR("W/B");
        // The fields are master left, master right, CD left and CD right, drawn in rows 10 to 13.
        // Running the master sides in opposite directions covers each level in both rows.
        MAKEJAUGES(MixerLevels{level, 15 - level, level, 0});
        EXPECT_EQ(percent(10), percentages[level]) << level;
        EXPECT_EQ(percent(11), percentages[15 - level]) << level;
        EXPECT_EQ(percent(13), "  0%");
        EXPECT_EQ(screenText(10, 37, 15), "■■■■■■■■■■■■■■■");
        EXPECT_EQ(SETCOLOR(), "GR+/N");
    }
    struct Case {
        int level;
        const char* cells;
    };
    for (const Case& c :
         {Case{0, "..............."}, Case{8, "gggggggg......."}, Case{12, "gggggggggggg..."},
          Case{13, "ggggggggggggr.."}, Case{15, "ggggggggggggrrr"}}) {
        MAKEJAUGES(MixerLevels{0, 0, c.level, 0});
        EXPECT_EQ(gaugeColours(12), c.cells) << c.level;
    }
    EXPECT_EQ(cellColour(12, 54), "GR+/N");
}

TEST(WindowsMixer, WithoutAMouseTheHelpLineNamesTheWindowAndOkPutsEverythingBack) {
    WindowRig rig(withBlaster(false));
    rig.mixer->setReg(0x22, 0xCC);  // below the top, so that raising shows
    settleWithMixer(rig);
    const std::string lastRow = SAVESCREEN(24, 0, 24, 79);
    const std::string area = SAVESCREEN(9, 16, 17, 61);
    const std::int64_t t0 = rig.now();
    rig.watch.limit(t0 + 30'000);

    rig.watch.at(t0 + 500, [] {
        EXPECT_EQ(screenRow(24),
                  std::string(31, ' ') + "Sound Blaster mixer" + std::string(30, ' '));
        // The highlight takes Sound Blaster with a blank on each side, columns 30 to 44; mixer
        // starts at 45 in the plain colour.
        for (int column : {30, 31, 35, 36, 37, 43, 44}) {
            EXPECT_EQ(cellColour(24, column), "G+/W") << column;
        }
        EXPECT_EQ(cellColour(24, 45), "N/W");
        EXPECT_EQ(cellColour(24, 29), "N/W");
    });
    rig.frontEnd.key(kRaise, t0 + 1000);
    rig.frontEnd.key('O', t0 + 2000);

    runMixer(rig);

    EXPECT_EQ(rig.watch.pending(), 0);
    EXPECT_EQ(SAVESCREEN(24, 0, 24, 79), lastRow);
    EXPECT_EQ(SAVESCREEN(9, 16, 17, 61), area);
    EXPECT_EQ(rig.mixer->reg(0x22), 0xDD);  // the raised levels stay on the card
}

// Passes the mixer chip's port accesses through and counts them.
class CountingPorts : public platform::PortDevice {
  public:
    // Only a reference is kept, so the chip has to outlive this object. The counts start at zero
    // and never go down, which is why the test subtracts one snapshot from the next.
    explicit CountingPorts(platform::PortDevice& chip) : chip_(chip) {}
    std::uint8_t readPort(std::uint16_t port) override {
        ++reads;
        return chip_.readPort(port);
    }
    void writePort(std::uint16_t port, std::uint8_t value) override {
        // A write to the data port (base + 5) is a register write; base + 4 selects
        // one.
        if (port % 16 == 5) ++dataWrites;
        chip_.writePort(port, value);
    }
    int reads = 0;
    int dataWrites = 0;

  private:
    platform::PortDevice& chip_;
};

TEST(WindowsMixer, TheCardIsReadAroundEachKeyAndLeftAloneWhileIdle) {
    WindowRig rig(withBlaster());
    settleWithMixer(rig);
    // With both sides at 15 a raise cannot alter the value, so only the count of data writes can
    // tell whether the card was written.
    rig.mixer->setReg(0x22, 0xFF);
    CountingPorts ports(*rig.mixer);
    rig.machine.attachPorts(0x224, 2, &ports);
    const std::int64_t t0 = rig.now();
    rig.watch.limit(t0 + 30'000);

    struct Count {
        int reads, dataWrites;
    };
    std::vector<Count> counts;
    const auto count = [&] { counts.push_back({ports.reads, ports.dataWrites}); };
    rig.watch.at(t0 + 500, count);
    rig.watch.at(t0 + 3000, count);       // idle
    rig.frontEnd.key(kRaise, t0 + 3100);  // both master levels already at 15
    rig.watch.at(t0 + 3900, count);
    rig.frontEnd.key('Z', t0 + 4000);  // no action
    rig.watch.at(t0 + 4900, count);
    rig.frontEnd.key('O', t0 + 5000);

    runMixer(rig);
    // The fifth snapshot is taken after the window has closed and so holds the accesses made by
    // Ok.
    count();
    // The counter was declared after the rig and is destroyed first, so the machine must be given
    // the chip back before the test ends.
    rig.machine.attachPorts(0x224, 2, rig.mixer.get());

    ASSERT_EQ(counts.size(), 5u);
    EXPECT_EQ(counts[0].reads, 2);  // both registers, once, when the window opens
    EXPECT_EQ(counts[0].dataWrites, 0);
    // Between 500 and 3000 no input arrives and the count must stand still: the window does not
    // poll the card.
    EXPECT_EQ(counts[1].reads, counts[0].reads);
    EXPECT_EQ(counts[2].reads - counts[1].reads, 4);  // before and after the key
    EXPECT_EQ(counts[2].dataWrites - counts[1].dataWrites,
              2);  // written even at the limit
    // A key without an action costs the same two reads of both registers, but writes nothing.
    EXPECT_EQ(counts[3].reads - counts[2].reads, 4);
    EXPECT_EQ(counts[3].dataWrites, counts[2].dataWrites);
    EXPECT_EQ(counts[4].reads - counts[3].reads,
              2);  // Ok reads before its action only
    EXPECT_EQ(rig.mixer->reg(0x22), 0xFF);
}

}  // namespace
}  // namespace tondel
