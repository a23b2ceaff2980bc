// The console services: colour strings, output and frames, screen images, the keyboard
// buffer, the day clock and the string services.
#include <gtest/gtest.h>

#include <set>

#include "platform/console/colour.h"
#include "platform/console/console.h"
#include "platform/console/console_state.h"
#include "platform/console/cp437.h"
#include "support/screen_rig.h"

namespace tondel {
namespace {

using platform::attributeName;
using platform::colourAttribute;
using testing::ScreenRig;

TEST(ConsoleColour, ParsesPairsCaseAndBlanksIgnored) {
    struct Case {
        const char* text;
        int attribute;
    };
    const Case cases[] = {
        {"N/W", 0x70},       {"GR+/W", 0x7E},   {"R+*/N", 0x8C}, {"n+/n", 0x08},
        {" g + / n ", 0x0A}, {"BG/B", 0x13},    {"RB/GR", 0x65}, {"W+/BG, GR+/BG", 0x3F},
        {"N/W, G+/W", 0x70}, {"GR+*/RB", 0xDE}, {"", 0x00},      {"W", 0x07},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(colourAttribute(c.text), c.attribute) << c.text;
    }
    EXPECT_EQ(attributeName(0x8C), "R+*/N");
    EXPECT_EQ(attributeName(0x7E), "GR+/W");
    EXPECT_EQ(colourAttribute(attributeName(0x3B)), 0x3B);
}

TEST(ConsoleCp437, RoundTripsGlyphs) {
    EXPECT_EQ(cp437("▲►■│◄"), std::string("\x1E\x10\xFE\xB3\x11"));
    EXPECT_EQ(cp437("┌─┐│┘─└│ "), std::string("\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3 "));
    EXPECT_EQ(cp437("é"), std::string("\x82"));
    EXPECT_EQ(cp437("\x05"), std::string("\x05"));
    EXPECT_EQ(cp437("€"), "?");
    EXPECT_EQ(cp437("\xFF\xC3"), "??");  // malformed UTF-8 never reads past the text
    for (int b = 1; b < 256; ++b) {
        if (b == 0x20 || b == 0xFF) continue;
        const std::string glyph(utf8Glyph(static_cast<std::uint8_t>(b)));
        EXPECT_EQ(cp437(glyph), std::string(1, static_cast<char>(b))) << b;
    }
}

TEST(ConsoleOutput, WritesInStandardColourWithoutScrolling) {
    ScreenRig rig;
    SETCOLOR("G+/N, R/W");
    OUTPOS(24, 78);
    DEVOUT("abcd");
    EXPECT_EQ(platform::screenText(24, 78, 2), "ab");
    EXPECT_EQ(platform::cellColour(24, 79), "G+/N");
    EXPECT_EQ(platform::screenText(0, 0, 2), "  ");
    const std::string previous = SETCOLOR("B/W");
    EXPECT_EQ(previous, "G+/N, R/W");
    SETCOLOR(previous);
    OUTPOS(3, 3);
    DEVOUT("x");
    EXPECT_EQ(platform::cellColour(3, 3), "G+/N");
}

TEST(ConsoleOutput, BoxDrawsFrameAndFill) {
    ScreenRig rig;
    SETCOLOR("GR+/W");
    BOX(2, 10, 5, 14, cp437("┌─┐│┘─└│."));
    EXPECT_EQ(platform::screenText(2, 10, 5), "┌───┐");
    EXPECT_EQ(platform::screenText(3, 10, 5), "│...│");
    EXPECT_EQ(platform::screenText(4, 10, 5), "│...│");
    EXPECT_EQ(platform::screenText(5, 10, 5), "└───┘");
    EXPECT_EQ(platform::cellColour(5, 14), "GR+/W");
    BOX(7, 0, 7, 2, cp437("┌─┐│┘─└│"));
    EXPECT_EQ(platform::screenText(7, 0, 3), "┌─┐");
}

TEST(ConsoleOutput, ScreenImagesRestoreByteForByte) {
    ScreenRig rig;
    SETCOLOR("R+*/B");
    OUTPOS(1, 1);
    DEVOUT("hi");
    const std::string image = SAVESCREEN(1, 1, 2, 2);
    ASSERT_EQ(image.size(), 8u);
    EXPECT_EQ(image.substr(0, 4), std::string("h\x9C"
                                              "i\x9C"));
    SETCOLOR("W/N");
    BOX(0, 0, 3, 3, "         ");
    RESTSCREEN(1, 1, 2, 2, image);
    EXPECT_EQ(platform::screenText(1, 1, 2), "hi");
    EXPECT_EQ(platform::cellColour(1, 2), "R+*/B");
    RESTSCREEN(1, 1, 2, 2, "");  // a short image stops where it ends
}

TEST(ConsoleKeyboard, BufferWaitsATickAndStuffedKeysComeFirst) {
    ScreenRig rig;
    // The run's first wait returns at once, before anything is shown: the program goes on
    // to draw its whole first screen, which the next wait shows.
    EXPECT_EQ(KEYCODE(), 0);
    EXPECT_EQ(rig.now(), 0);
    EXPECT_EQ(rig.frontEnd.waits(), 0);
    EXPECT_EQ(KEYCODE(), 0);
    EXPECT_GT(rig.now(), 0);
    EXPECT_LE(rig.now(), 56);
    rig.frontEnd.keys("ab");
    KEYBOARD("P");
    EXPECT_EQ(KEYCODE(), 'P');
    EXPECT_EQ(KEYCODE(), 'a');
    EXPECT_EQ(KEYCODE(), 'b');
    EXPECT_EQ(KEYCODE(), 0);
}

std::string drainKeys() {
    std::string got;
    for (int code; (code = KEYCODE()) != 0;) got += static_cast<char>(code);
    return got;
}

TEST(ConsoleKeyboard, KeysThatComeTogetherWaitTheirTurnInOrder) {
    ScreenRig rig;
    // Eighteen presses in one read: three more than the buffer holds.
    const std::string burst = "ffffffffffffffffgh";
    rig.frontEnd.keys(burst);
    rig.console.pollInput();
    EXPECT_EQ(rig.console.keys.size(), 15u);
    EXPECT_EQ(KEYCODE(), 'f');
    EXPECT_EQ(rig.console.keys.size(), 15u) << "a key taken makes room for one waiting";
    EXPECT_EQ(drainKeys(), burst.substr(1));
    // A few hundred keys at once (a short paste) are all taken, in order.
    std::string pasted;
    for (int i = 0; i < 400; ++i) pasted += static_cast<char>('a' + i % 26);
    rig.frontEnd.keys(pasted);
    rig.console.pollInput();
    EXPECT_EQ(drainKeys(), pasted);
}

TEST(ConsoleKeyboard, AKeyThatFindsTheBufferFullIsDropped) {
    ScreenRig rig;
    rig.frontEnd.keys(std::string(20, 'a'));
    rig.console.pollInput();
    // Later input, while the buffer is full and keys wait, is dropped, as by the keyboard
    // interrupt: a key held down acts no longer than a buffer's worth after it is let go.
    for (int i = 0; i < 10; ++i) {
        rig.frontEnd.keys("t");
        rig.console.pollInput();
    }
    EXPECT_EQ(drainKeys(), std::string(20, 'a'));
    // A stuffed key comes first even into a full buffer, which keeps its size; the key it
    // displaces waits its turn.
    rig.frontEnd.keys(std::string(15, 'b') + "c");
    rig.console.pollInput();
    KEYBOARD("P");
    EXPECT_EQ(rig.console.keys.size(), 15u);
    EXPECT_EQ(drainKeys(), "P" + std::string(15, 'b') + "c");
    // Once there is room again, keys are taken as they come.
    rig.frontEnd.keys("x");
    rig.console.pollInput();
    EXPECT_EQ(KEYCODE(), 'x');
}

TEST(ConsoleKeyboard, AFloodKeepsNoMoreThanTheBuffer) {
    ScreenRig rig;
    // More at once than a terminal holds: a paste, not typing.
    rig.frontEnd.keys(std::string(platform::kKeysWaitingMax + 1, 't'));
    rig.console.pollInput();
    EXPECT_EQ(drainKeys(), std::string(15, 't'));
    // Its tail, coming soon after, fills only the room in the buffer.
    rig.frontEnd.keys(std::string(100, 'u'));
    rig.console.pollInput();
    EXPECT_EQ(drainKeys(), std::string(15, 'u'));
    // Once the flood has been quiet a while, keys that come together wait their turn again.
    rig.frontEnd.advance(platform::kFloodQuietMs);
    rig.frontEnd.keys(std::string(20, 'v'));
    rig.console.pollInput();
    EXPECT_EQ(drainKeys(), std::string(20, 'v'));
}

TEST(ConsoleClock, AdvancesInTicksAndFormatsTimeAndDate) {
    ScreenRig rig;  // starts at 12:00:00.000 on 2026-12-22
    EXPECT_DOUBLE_EQ(DAYSECONDS(), 43199.99);
    std::set<double> seen;
    for (int i = 0; i < 40; ++i) {
        rig.frontEnd.advance(7);
        seen.insert(DAYSECONDS());
    }
    // 280 ms of 55 ms ticks: five or six distinct readings, 5 or 6 hundredths apart.
    EXPECT_GE(seen.size(), 5u);
    EXPECT_LE(seen.size(), 6u);
    EXPECT_EQ(DAYTIME(), "12:00:00");
    EXPECT_EQ(DTOC(TODAY()), "12/22/26");
    rig.frontEnd.advance(3'723'000);
    EXPECT_EQ(DAYTIME(), "13:02:03");
}

TEST(ConsoleStrings, PadReplaceAndNumbers) {
    EXPECT_EQ(PADC("Playing", 10), " Playing  ");
    EXPECT_EQ(PADC("Closing...", 10), "Closing...");
    EXPECT_EQ(PADC("toolongtext", 4), "tool");
    EXPECT_EQ(PADR("ab", 4), "ab  ");
    EXPECT_EQ(STRTRAN("~ime~", "~", "T"), "TimeT");
    EXPECT_EQ(STR(80.0, 3), " 80");
    EXPECT_EQ(STR(53.333, 3), " 53");
    EXPECT_EQ(STR(6.666, 3), "  7");
    EXPECT_EQ(STR(100, 3), "100");
}

TEST(ConsoleEnvironment, ReadsTheMachinesVariables) {
    ScreenRig rig({25, true, {{"BLASTER", "A220 I5"}}});
    EXPECT_EQ(GETENV("BLASTER"), "A220 I5");
    EXPECT_EQ(GETENV("UNSET_THING"), "");
}

}  // namespace
}  // namespace tondel
