// The terminal input decoder: keys, cursor keys in both forms, the lone Esc key and its
// timeout, dropped sequences, and SGR and X10 mouse reports placed on the centred screen,
// releases included while no screen is shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console/terminal/input_decoder.h"
#include "support/terminal_events.h"

namespace tondel {
namespace {

using platform::InputDecoder;
using platform::InputEvent;
using platform::ScreenArea;

using testing::describeEvents;

// Feeds every byte string at once and then lets any pending sequence time out.
std::string decodeAll(const std::string& bytes, ScreenArea area = {}) {
    InputDecoder decoder;
    decoder.setArea(area);
    auto events = decoder.feed(bytes, 0);
    auto late = decoder.expire(1000);
    events.insert(events.end(), late.begin(), late.end());
    return describeEvents(events);
}

std::string x10(int code, int column, int row) {
    return std::string("\x1b[M") + static_cast<char>(32 + code) + static_cast<char>(32 + column) +
           static_cast<char>(32 + row);
}

TEST(TerminalInputDecoder, KeysAndSequences) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* events;
    };
    const Case cases[] = {
        {"letters and digits", "xX7", "K120 K88 K55"},
        {"enter, tab, ctrl-c as keys", "\r\t\x03", "K13 K9 K3"},
        {"delete is backspace, NUL is no key", std::string("\x7f\0", 2), "K8"},
        {"CSI arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", "K5 K24 K4 K19"},
        {"SS3 arrows", "\x1bOA\x1bOB\x1bOC\x1bOD", "K5 K24 K4 K19"},
        {"arrow with parameter 1", "\x1b[1A", "K5"},
        {"modified arrow dropped", "\x1b[1;5Ax", "K120"},
        {"function keys dropped whole", "\x1b[15~a\x1bOPb\x1b[200~c", "K97 K98 K99"},
        {"alt with a letter dropped", "\x1bxy", "K121"},
        {"lone ESC at the end", "a\x1b", "K97 K27"},
        {"ESC ESC", "\x1b\x1b", "K27 K27"},
        {"ESC before a control key", "\x1b\r", "K27 K13"},
        {"control byte ends a sequence", "\x1b[12\x03", "K3"},
        {"overlong sequence skipped to its end", "\x1b[" + std::string(60, '1') + "Ab", "K98"},
        {"incomplete sequence dropped on timeout", "\x1b[12", ""},
        {"UTF-8 letter in the code page", "\xc3\xa9", "K130"},
        {"UTF-8 letter outside it dropped", "\xe2\x82\xac", ""},
        {"broken UTF-8 keeps the next byte",
         "\xc3"
         "A",
         "K65"},
    };
    for (const Case& c : cases) EXPECT_EQ(decodeAll(c.bytes), c.events) << c.name;
}

TEST(TerminalInputDecoder, EscapeWaitsForTheRestOfASequence) {
    InputDecoder decoder;
    EXPECT_EQ(describeEvents(decoder.feed("\x1b", 100)), "");
    ASSERT_TRUE(decoder.deadline().has_value());
    EXPECT_EQ(*decoder.deadline(), 100 + InputDecoder::kEscapeTimeoutMs);
    EXPECT_EQ(describeEvents(decoder.expire(100 + InputDecoder::kEscapeTimeoutMs - 1)), "");
    // The rest of the sequence in a later read, within the timeout.
    EXPECT_EQ(describeEvents(decoder.feed("[", 120)), "");
    EXPECT_EQ(describeEvents(decoder.feed("D", 140)), "K19");
    EXPECT_FALSE(decoder.deadline().has_value());

    // Too late: the ESC was the Esc key, and the bytes after it are keys of their own.
    EXPECT_EQ(describeEvents(decoder.feed("\x1b", 200)), "");
    EXPECT_EQ(describeEvents(decoder.feed("[A", 200 + InputDecoder::kEscapeTimeoutMs)),
              "K27 K91 K65");

    EXPECT_EQ(describeEvents(decoder.feed("\x1b", 400)), "");
    EXPECT_EQ(describeEvents(decoder.expire(400 + InputDecoder::kEscapeTimeoutMs)), "K27");
}

TEST(TerminalInputDecoder, MouseReports) {
    const ScreenArea full{0, 0, 25, 80};
    const ScreenArea centred{2, 20, 25, 80};  // an 80x25 screen in a 120x29 terminal
    struct Case {
        const char* name;
        std::string bytes;
        ScreenArea area;
        const char* events;
    };
    const Case cases[] = {
        {"SGR press and release, 1-based", "\x1b[<0;11;6M\x1b[<0;11;6m", full, "M5,10:1 M5,10:0"},
        {"relative to the centred screen", "\x1b[<0;21;3M\x1b[<0;100;27m", centred,
         "M0,0:1 M24,79:0"},
        {"right and middle buttons", "\x1b[<2;1;1M\x1b[<1;1;1M\x1b[<2;1;1m", full,
         "M0,0:2 M0,0:6 M0,0:4"},
        {"modifier bits ignored", "\x1b[<16;3;4M", full, "M3,2:1"},
        {"motion keeps the held button", "\x1b[<0;1;1M\x1b[<32;5;5M", full, "M0,0:1 M4,4:1"},
        {"press outside the screen dropped with its release", "\x1b[<0;5;3M\x1b[<0;5;3m", centred,
         ""},
        {"release outside after a press inside, clamped", "\x1b[<0;30;10M\x1b[<0;119;29m", centred,
         "M7,9:1 M24,79:0"},
        {"wheel dropped", "\x1b[<64;5;5M\x1b[<65;5;5M", full, ""},
        {"release of a button never pressed dropped", "\x1b[<0;5;5m", full, ""},
        {"malformed SGR dropped", "\x1b[<0;5M\x1b[<;1;1M\x1b[<0;1;1;1Mz", full, "K122"},
        {"X10 press and release", x10(0, 11, 6) + x10(3, 11, 6), full, "M5,10:1 M5,10:0"},
        {"X10 beyond column 95", x10(2, 100, 3), centred, "M0,79:2"},
        {"no screen shown: no mouse", "\x1b[<0;11;6M", ScreenArea{0, 0, 0, 0}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(decodeAll(c.bytes, c.area), c.events) << c.name;
}

TEST(TerminalInputDecoder, AReleaseComesEvenWhileNoScreenIsShown) {
    // A press on a button, the terminal made too small, the release, the terminal grown
    // back: the button is up again, so the next press is a press.
    InputDecoder decoder;
    const auto feed = [&decoder](std::string_view bytes) {
        return describeEvents(decoder.feed(bytes, 0));
    };
    decoder.setArea({0, 0, 25, 80});
    EXPECT_EQ(feed("\x1b[<0;55;11M"), "M10,54:1");
    decoder.setArea({0, 0, 0, 0});
    EXPECT_EQ(feed("\x1b[<0;3;3m"), "M10,54:0") << "placed where the pointer was last seen";
    EXPECT_EQ(feed("\x1b[<0;3;3M\x1b[<0;3;3m"), "") << "no click on a screen not shown";
    decoder.setArea({0, 0, 25, 80});
    EXPECT_EQ(feed("\x1b[<0;55;11M\x1b[<0;55;11m"), "M10,54:1 M10,54:0");
}

TEST(TerminalInputDecoder, ReportSplitAcrossReads) {
    InputDecoder decoder;
    decoder.setArea({0, 0, 25, 80});
    EXPECT_EQ(describeEvents(decoder.feed("\x1b[<0;1", 0)), "");
    EXPECT_EQ(describeEvents(decoder.feed("0;5Mq", 5)), "M4,9:1 K113");
    EXPECT_EQ(describeEvents(decoder.feed("\x1b[M", 10)), "");
    EXPECT_EQ(describeEvents(decoder.feed(std::string(1, 32 + 3) + "**", 12)), "M9,9:0");
}

}  // namespace
}  // namespace tondel
