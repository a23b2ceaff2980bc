// The help line: the callers' texts as screens of the last row, marked words in the second
// colour with their markers blanked, the defaults, and the line covering the whole row.
#include <gtest/gtest.h>

#include "frame/frame.h"
#include "platform/console/console.h"
#include "support/screen_golden.h"
#include "support/screen_rig.h"

namespace tondel {
namespace {

using platform::screenRow;
using testing::colourLetters;
using testing::ScreenRig;
using testing::ScreenRigOptions;

const testing::ColourLegend kLegend = {
    {'.', "GR/B"}, {'k', "N/W"}, {'g', "G+/W"}, {'w', "W+/BG"}, {'y', "GR+/BG"}};

// Letters for a row: the first colour everywhere but the given [from, to] stretches.
std::string marked(char base, char mark, std::initializer_list<std::pair<int, int>> stretches) {
    std::string row(80, base);
    for (const auto& [from, to] : stretches) {
        for (int c = from; c <= to; ++c) row[static_cast<std::size_t>(c)] = mark;
    }
    return row;
}

class FrameHelp : public ::testing::Test {
  protected:
    FrameHelp() { testing::paintScreen('.', "GR/B"); }
    ScreenRig rig;
};

TEST_F(FrameHelp, CallersTextsGiveTheirScreens) {
    struct Case {
        const char* text;
        const char* shown;
        std::string colours;
    };
    const Case cases[] = {
        {"~Hot-Keys :     ▲~C    ►~P    ||~A    ■~S    │◄~V    ◄◄~R    ►►~F    ►│~N    ",
         "  Hot-Keys :     ▲ C    ► P    || A    ■ S    │◄ V    ◄◄ R    ►► F    ►│ N      ",
         marked('k', 'g',
                {{1, 10},
                 {18, 20},
                 {25, 27},
                 {33, 35},
                 {40, 42},
                 {48, 50},
                 {56, 58},
                 {64, 66},
                 {72, 74}})},
        {"~Informations",
         "                                  Informations                                  ",
         marked('k', 'g', {{33, 46}})},
        {"~Sound~Blaster mixer",
         "                               Sound Blaster mixer                              ",
         marked('k', 'g', {{30, 44}})},
    };
    for (const Case& c : cases) {
        SETCOLOR("RB/W");
        LAIDE(c.text, "N/W, G+/W");
        EXPECT_EQ(screenRow(24), c.shown) << c.text;
        EXPECT_EQ(colourLetters(24, 0, 80, kLegend), c.colours) << c.text;
        EXPECT_EQ(SETCOLOR(), "RB/W");
        EXPECT_EQ(screenRow(23), std::string(80, '.'));
    }
}

TEST_F(FrameHelp, DefaultColoursAreWhiteAndYellowOnCyan) {
    LAIDE("~Keys only");
    EXPECT_EQ(colourLetters(24, 0, 80, kLegend), marked('w', 'y', {{35, 40}}));
    EXPECT_EQ(screenRow(24), std::string(36, ' ') + "Keys only" + std::string(35, ' '));
}

TEST_F(FrameHelp, MarkersAtTheEdgesOfTheLine) {
    struct Case {
        std::string text;
        std::string shown;
        std::string colours;
    };
    const std::string a75(75, 'a');
    const Case cases[] = {
        // No marker: first colour only.
        {"plain", std::string(37, ' ') + "plain" + std::string(38, ' '), marked('k', 'g', {})},
        // A word running to the end of the line without a blank: only the marker's cell.
        {a75 + "~bcde", a75 + " bcde", marked('k', 'g', {{75, 75}})},
        // A longer text keeps its first 80 characters.
        {"~x " + std::string(90, 'z'), " x " + std::string(77, 'z'), marked('k', 'g', {{0, 2}})},
        // A marker as the last character.
        {std::string(79, 'q') + "~", std::string(79, 'q') + " ", marked('k', 'g', {{79, 79}})},
    };
    for (const Case& c : cases) {
        LAIDE(c.text, "N/W, G+/W");
        EXPECT_EQ(screenRow(24), c.shown) << c.text;
        EXPECT_EQ(colourLetters(24, 0, 80, kLegend), c.colours) << c.text;
    }
}

TEST_F(FrameHelp, ColoursWithoutCommaServeTheMarkedWordsToo) {
    LAIDE("~Hot keys", "N/W");
    EXPECT_EQ(colourLetters(24, 0, 80, kLegend), marked('k', 'k', {}));
}

TEST(FrameHelpRows, LineGoesOnTheLastRowWithoutScrolling) {
    ScreenRigOptions options;
    options.rows = 20;
    ScreenRig rig(options);
    testing::paintScreen('.', "GR/B");
    LAIDE("~End", "N/W, G+/W");
    EXPECT_EQ(screenRow(19), std::string(38, ' ') + " End" + std::string(38, ' '));
    EXPECT_EQ(screenRow(18), std::string(80, '.'));
    EXPECT_EQ(screenRow(0), std::string(80, '.'));
}

}  // namespace
}  // namespace tondel
