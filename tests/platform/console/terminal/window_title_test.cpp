// The terminal window's title: the text shown for what the drive holds, made safe for the
// terminal, and the front end saving the terminal's own title on its stack, setting ours at
// each change and giving the old one back when it lets go of the terminal.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "platform/cdrom/disc/disc_title.h"
#include "platform/console/terminal/terminal_front_end.h"
#include "platform/console/terminal/window_title.h"
#include "support/pty.h"

namespace tondel::platform {
namespace {

TEST(WindowTitle, NamesTheTrackUnderThePickupOrTheDisc) {
    PanelStatus status;
    status.disc = "album.cue";
    status.track = 3;
    struct Case {
        std::string discTitle, discPerformer, trackTitle, trackPerformer;
        std::string title;
    };
    // clang-format off
    const Case cases[] = {
        {"Album", "Band", "Song", "Singer", "Tondel \u2014 3. Song \u2014 Singer"},
        {"Album", "Band", "Song", "", "Tondel \u2014 3. Song \u2014 Band"},
        {"", "", "Song", "", "Tondel \u2014 3. Song"},
        {"Album", "Band", "", "", "Tondel \u2014 Album \u2014 Band"},
        {"", "Band", "", "Singer", ""},
        {"", "", "", "", ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        status.discTitle = c.discTitle;
        status.discPerformer = c.discPerformer;
        status.trackTitle = c.trackTitle;
        status.trackPerformer = c.trackPerformer;
        EXPECT_EQ(discWindowTitle(status), c.title);
    }
    status.track = 0;  // the lead-out: the disc
    EXPECT_EQ(discWindowTitle(status), "");
    status.trayOpen = true;
    status.discTitle = "Album";
    EXPECT_EQ(discWindowTitle(status), "");
}

TEST(WindowTitle, TextKeepsNoControlAndReadsNonUtf8AsLatin1) {
    struct Case {
        std::string text, shown;
    };
    const Case cases[] = {
        {"Caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x8E\xB5", "Caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x8E\xB5"},
        {"a\x1b]2;owned\x07z", "a]2;ownedz"},
        {"st\xC2\x9C\x7Fop\r\n", "stop"},  // C1 string terminator, DEL, CR LF
        {"Caf\xE9", "Caf\xC3\xA9"},        // Latin-1
        {"x\x9B"
         "31m",
         "x31m"},                                                     // Latin-1 CSI byte
        {std::string(199, 'a') + "\xC3\xA9", std::string(199, 'a')},  // cut before a half
    };
    for (const Case& c : cases) EXPECT_EQ(titleText(c.text), c.shown);
    EXPECT_EQ(titleSequence("S\x07"), "\x1b]2;S\x1b\\");
}

TEST(WindowTitle, FrontEndSavesSetsAndGivesBackTheTitle) {
    testing::Pty pty(25, 80);
    std::string title = "Tondel \u2014 1. One";
    {
        TerminalFrontEnd frontEnd(pty.slave, pty.slave, false, "UTF-8", [&title] { return title; });
        Screen screen(frontEnd.rows());
        frontEnd.wait(screen, monotonicClockMs());
        const std::string taken = pty.output();
        const std::size_t push = taken.find(kPushTitle);
        ASSERT_NE(push, std::string::npos);
        EXPECT_LT(push, taken.find(titleSequence(title)));
        frontEnd.wait(screen, monotonicClockMs());
        EXPECT_EQ(pty.output(), "") << "an unchanged title is not sent again";
        title = "Tondel \u2014 2. Two";
        frontEnd.wait(screen, monotonicClockMs());
        EXPECT_EQ(pty.output(), titleSequence(title));
        pty.resize(26, 80);  // a new size re-enters the screen: the stack is not pushed again
        ::raise(SIGWINCH);
        frontEnd.wait(screen, monotonicClockMs());
        EXPECT_EQ(pty.output().find(kPushTitle), std::string::npos);
        title = "";  // the terminal's own title again, still saved for the end
        frontEnd.wait(screen, monotonicClockMs());
        EXPECT_EQ(pty.output(), std::string(kPopTitle) + std::string(kPushTitle));
        frontEnd.restore();
        const std::string released = pty.output();
        EXPECT_NE(released.find(kPopTitle), std::string::npos);
        EXPECT_EQ(released.find(kPushTitle), std::string::npos);
    }
    // Another character set than UTF-8 keeps the terminal's title as it is.
    TerminalFrontEnd plain(pty.slave, pty.slave, false, "ISO-8859-1", [] { return "Tondel"; });
    Screen screen(plain.rows());
    plain.wait(screen, monotonicClockMs());
    plain.restore();
    const std::string untouched = pty.output();
    EXPECT_EQ(untouched.find("\x1b]2;"), std::string::npos);
    EXPECT_EQ(untouched.find("\x1b[22;"), std::string::npos);
    EXPECT_EQ(untouched.find("\x1b[23;"), std::string::npos);
}

}  // namespace
}  // namespace tondel::platform
