// Printable text: hostile file names and sheet texts as a message line shows them and as a
// window title keeps them, nothing in either able to drive the terminal.
#include <gtest/gtest.h>

#include <string>

#include "platform/printable_text.h"

namespace tondel::platform {
namespace {

TEST(PrintableText, NoControlOfAHostileNameReachesTheTerminal) {
    struct Case {
        const char* what;
        std::string text, line, title;
    };
    // clang-format off
    const Case cases[] = {
        {"plain", "album.cue", "album.cue", "album.cue"},
        {"UTF-8 kept", "Caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x8E\xB5.cue",
         "Caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x8E\xB5.cue",
         "Caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x8E\xB5.cue"},
        {"backslash kept", "a\\b", "a\\b", "a\\b"},
        {"OSC title with BEL", "evil\x1b]2;PWNED\x07.nrg", "evil?]2;PWNED?.nrg", "evil]2;PWNED.nrg"},
        {"OSC with ST", "a\x1b]0;x\x1b\\b", "a?]0;x?\\b", "a]0;x\\b"},
        {"CSI in UTF-8", "x\xC2\x9B" "31m", "x?31m", "x31m"},
        {"CSI as a byte (Latin-1)", "x\x9B" "31m", "x?31m", "x31m"},
        {"C1 OSC and ST in UTF-8", "\xC2\x9D" "2;t\xC2\x9C", "?2;t?", "2;t"},
        {"C1 NEL and the last C1", "a\xC2\x85" "b\xC2\x9F", "a?b?", "ab"},
        {"DEL", "a\x7F" "b", "a?b", "ab"},
        {"line ends", "one\ntwo\r\n", "one?two??", "onetwo"},
        {"C0 all through", "\x01\x08\x09\x0B\x1F", "?????", ""},
        {"Latin-1 name", "caf\xE9.cue", "caf\xC3\xA9.cue", "caf\xC3\xA9.cue"},
        {"broken UTF-8 read as Latin-1", "a\xC3(", "a\xC3\x83(", "a\xC3\x83("},
        {"overlong ESC read as Latin-1", "a\xC0\x9B", "a\xC3\x80?", "a\xC3\x80"},
        {"NBSP is text", "a\xC2\xA0" "b", "a\xC2\xA0" "b", "a\xC2\xA0" "b"},
    };
    // clang-format on
    for (const Case& c : cases) {
        EXPECT_EQ(printableLine(c.text), c.line) << c.what;
        EXPECT_EQ(printableText(c.text), c.title) << c.what;
    }
}

}  // namespace
}  // namespace tondel::platform
