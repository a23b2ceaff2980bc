// The big digits: the glyphs as pictures, the dimmed and waiting pictures with their
// colours, track numbers and times at their places, values no two digits can show, and
// the console colour kept by every drawing.
#include <gtest/gtest.h>

#include <functional>

#include "cd/cd.h"
#include "display/digits.h"
#include "platform/console/console.h"
#include "support/screen_golden.h"
#include "support/screen_rig.h"

namespace tondel {
namespace {

using platform::screenText;
using testing::colourLetters;
using testing::ScreenRig;

// The '.' here is the colour paintScreen gives the background, so a '.' in an expected colour
// string marks a cell the drawing left alone.
const testing::ColourLegend kLegend = {
    {'.', "GR/B"}, {'g', "N+/N"}, {'G', "G+/N"}, {'b', "G+*/N"}, {'w', "RB/W"}};

// The glyphs as a person reads them off the display, by character: 0-9, ':' and '-'.
std::string glyphRow(char shown, int row) {
    // Three rows of three cells each. at() throws for a character with no entry, so a case that
    // expects a new digit needs its picture added here first.
    static const std::map<char, std::array<const char*, 3>> pictures = {
        {'0', {"▄▄▄", "█ █", "█▄█"}}, {'1', {"  ▄", "  █", "  █"}}, {'2', {"▄▄▄", "▄▄█", "█▄▄"}},
        {'5', {"▄▄▄", "█▄▄", "▄▄█"}}, {'6', {"▄▄▄", "█▄▄", "█▄█"}}, {'7', {"▄▄▄", "  █", "  █"}},
        {'9', {"▄▄▄", "█▄█", "▄▄█"}}, {'-', {"   ", "▄▄▄", "   "}}, {'3', {"▄▄▄", "▄▄█", "▄▄█"}},
    };
    return pictures.at(shown)[static_cast<std::size_t>(row)];
}

// Two digits as drawn at columns c and c + 4, with the untouched cell between them.
std::string pairRow(const char* shown, int row) {
    // For "07" in row 1 this gives "█ █" + "." + "  █". The dot is the painted background, so the
    // comparison also fails if a drawing spills into the gap.
    return glyphRow(shown[0], row) + "." + glyphRow(shown[1], row);
}

class Digits : public ::testing::Test {
  protected:
    // The rig member is built before this body runs, so the paint goes to the rig's screen.
    // DigitFont() is state outside the fixture: it is filled for each test and emptied again in
    // the destructor, so that no font carries over into another test.
    Digits() {
        DigitFont() = makeFont();
        testing::paintScreen('.', "GR/B");
    }
    ~Digits() override { DigitFont() = DigitFontTable{}; }
    ScreenRig rig;
};

TEST_F(Digits, GlyphsDrawTheTwelvePictures) {
    SETCOLOR("RB/W");
    // Glyphs are three cells wide and stand four apart, so twelve of them end at column 46 and
    // leave column 3, 7 and so on as background. Code 10 is the colon at column 40, code 11 the
    // dash at column 44.
    for (int code = 0; code <= 11; ++code) DISPLAYDIG(1, 4 * code, code);
    EXPECT_EQ(SETCOLOR(), "RB/W");
    // The colon writes nothing on its top row.
    EXPECT_EQ(screenText(1, 0, 47), "▄▄▄.  ▄.▄▄▄.▄▄▄.▄ ▄.▄▄▄.▄▄▄.▄▄▄.▄▄▄.▄▄▄.....   ");
    EXPECT_EQ(screenText(2, 0, 47), "█ █.  █.▄▄█.▄▄█.█▄█.█▄▄.█▄▄.  █.█▄█.█▄█. ▀ .▄▄▄");
    EXPECT_EQ(screenText(3, 0, 47), "█▄█.  █.█▄▄.▄▄█.  █.▄▄█.█▄█.  █.█▄█.▄▄█. ▀ .   ");
    // Colours tell a written blank from an untouched cell: the dash's empty top row carries the
    // drawing colour, while the colon's top row keeps the background.
    EXPECT_EQ(colourLetters(1, 40, 7, kLegend), "....www");
    EXPECT_EQ(colourLetters(2, 40, 7, kLegend), "www.www");
    // The rows just above and below must stay as painted, which holds a glyph to exactly three
    // rows.
    EXPECT_EQ(screenText(0, 0, 47), std::string(47, '.'));
    EXPECT_EQ(screenText(4, 0, 47), std::string(47, '.'));
}

TEST_F(Digits, CodesWithoutGlyphShowAsDash) {
    // 12 is the first code past the twelve glyphs and -1 the last one before them.
    for (int code : {12, -1, 99, 1000}) {
        DISPLAYDIG(1, 0, code);
        for (int row = 0; row < 3; ++row) {
            EXPECT_EQ(screenText(1 + row, 0, 3), glyphRow('-', row)) << code;
        }
    }
}

TEST_F(Digits, DimmedPictureIsAnUnlitDisplay) {
    CLEARDIGIT();
    // Columns 18 to 46 of rows 5 to 7, and the sign cell at row 6, column 28.
    EXPECT_EQ(screenText(5, 18, 29), "▄▄▄.▄▄▄.....▄▄▄.▄▄▄...▄▄▄.▄▄▄");
    EXPECT_EQ(screenText(6, 18, 29), "█▄█.█▄█...▬.█▄█.█▄█ ▀ █▄█.█▄█");
    EXPECT_EQ(screenText(7, 18, 29), "█▄█.█▄█.....█▄█.█▄█ ▀ █▄█.█▄█");
    EXPECT_EQ(colourLetters(5, 18, 29, kLegend), "ggg.ggg.....ggg.ggg...ggg.ggg");
    // Columns 34 to 42 form one stretch, because the colon at 37 to 39 fills the space between two
    // digits and its blank cells are written too.
    EXPECT_EQ(colourLetters(6, 18, 29, kLegend), "ggg.ggg...g.ggg.ggggggggg.ggg");
    EXPECT_EQ(colourLetters(7, 18, 29, kLegend), "ggg.ggg.....ggg.ggggggggg.ggg");

    // A time drawn next lights the time digits and the sign, not the colon.
    DiscInfo time;
    time.minutes = 3;
    time.seconds = 7;
    SHOWTIME(time);
    EXPECT_EQ(screenText(6, 18, 29), "█▄█.█▄█... .█ █.▄▄█ ▀ █ █.  █");
    // The track digits and the colon stay unlit, since SHOWTIME writes neither. The sign cell
    // turns to the lit colour although it now shows a blank.
    EXPECT_EQ(colourLetters(6, 18, 29, kLegend), "ggg.ggg...G.GGG.GGGgggGGG.GGG");
}

TEST_F(Digits, WaitingPictureBlinksDashesAroundSteadyColon) {
    CLEARDIGIT();
    // Drawn over the dimmed picture, so the dashes must also blank the old digits' top and bottom
    // rows, and the sign must go.
    DISPLAYWAI();
    EXPECT_EQ(screenText(5, 18, 29), "   .   .....   .   ...   .   ");
    EXPECT_EQ(screenText(6, 18, 29), "▄▄▄.▄▄▄... .▄▄▄.▄▄▄ ▀ ▄▄▄.▄▄▄");
    EXPECT_EQ(screenText(7, 18, 29), "   .   .....   .    ▀    .   ");
    EXPECT_EQ(colourLetters(5, 18, 29, kLegend), "bbb.bbb.....bbb.bbb...bbb.bbb");
    EXPECT_EQ(colourLetters(6, 18, 29, kLegend), "bbb.bbb...G.bbb.bbbGGGbbb.bbb");
}

TEST_F(Digits, TrackNumberAlwaysShowsTwoDigits) {
    struct Case {
        int number;
        bool blink;
        const char* shown;
        char colour;
    };
    // Both ends of the range 0 to 99 and the first value beyond each. The blink flag picks the
    // colour for dashes just as it does for digits.
    const Case cases[] = {
        {7, false, "07", 'G'}, {12, true, "12", 'b'},   {99, false, "99", 'G'},
        {0, false, "00", 'G'}, {100, false, "--", 'G'}, {-1, true, "--", 'b'},
    };
    for (const Case& c : cases) {
        SHOWTRACK(c.number, c.blink);
        for (int row = 0; row < 3; ++row) {
            EXPECT_EQ(screenText(5 + row, 18, 7), pairRow(c.shown, row)) << c.number;
            EXPECT_EQ(colourLetters(5 + row, 18, 7, kLegend),
                      std::string(3, c.colour) + "." + std::string(3, c.colour))
                << c.number;
        }
    }
}

TEST_F(Digits, TimeShowsMinutesSecondsAndSign) {
    struct Case {
        int minutes;
        int seconds;
        std::optional<std::string_view> sign;
        const char* shownMinutes;
        const char* shownSeconds;
        const char* signCell;
    };
    // The sign fields below are views into this string, so it has to outlive the table.
    const std::string bar = "\x16";  // ▬
    // Minutes and seconds are judged apart: 100:59 gives "--" and "59". Cases with and without a
    // sign alternate on the same screen, so a missing sign has to wipe the bar left by the case
    // before.
    const Case cases[] = {
        {3, 7, std::nullopt, "03", "07", " "},    {62, 0, bar, "62", "00", "▬"},
        {100, 59, std::nullopt, "--", "59", " "}, {5, -3, bar, "05", "--", "▬"},
        {-1, 123, std::nullopt, "--", "--", " "},
    };
    for (const Case& c : cases) {
        DiscInfo time;
        time.minutes = c.minutes;
        time.seconds = c.seconds;
        // The highest frame count must not round the seconds up: 3:07 with 74 frames still shows
        // 07.
        time.frames = 74;
        SHOWTIME(time, c.sign);
        for (int row = 0; row < 3; ++row) {
            EXPECT_EQ(screenText(5 + row, 30, 7), pairRow(c.shownMinutes, row)) << c.minutes;
            EXPECT_EQ(screenText(5 + row, 40, 7), pairRow(c.shownSeconds, row)) << c.seconds;
        }
        EXPECT_EQ(screenText(6, 28, 1), c.signCell);
        EXPECT_EQ(colourLetters(6, 28, 1, kLegend), "G");
        EXPECT_EQ(screenText(5, 37, 3), "...");  // no colon drawn
    }
}

TEST_F(Digits, EveryDrawingKeepsTheConsoleColour) {
    DiscInfo time;
    const std::function<void()> drawings[] = {
        [] { CLEARDIGIT(); },       [] { DISPLAYWAI(); },    [] { SHOWTRACK(5); },
        [] { SHOWTRACK(5, true); }, [&] { SHOWTIME(time); }, [] { DISPLAYDIG(5, 18, 3); },
    };
    int n = 0;
    for (const auto& draw : drawings) {
        // Set afresh before each drawing, so one that changed the colour could not affect the next
        // check. A list of two pairs shows that the whole setting comes back, not just its first
        // pair.
        SETCOLOR("RB/W, N/W");
        draw();
        EXPECT_EQ(SETCOLOR(), "RB/W, N/W") << n++;
    }
}

}  // namespace
}  // namespace tondel
