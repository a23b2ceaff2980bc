// The keyboard buffer behind a real terminal: keys typed in a burst beyond the buffer's room
// all come through in order, while a paste far larger than the terminal holds is read and
// dropped at once, so that nothing of it is left to act once the buffer empties.
#include <gtest/gtest.h>

#include <string>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/console/console.h"
#include "platform/console/console_state.h"
#include "platform/console/terminal/terminal_front_end.h"
#include "support/pty.h"

namespace tondel {
namespace {

TEST(TerminalKeyboardBuffer, ABurstBeyondTheBufferComesThroughInOrder) {
    testing::Pty pty(25, 80);
    platform::TerminalFrontEnd frontEnd(pty.slave, pty.slave, false);
    platform::Console console(frontEnd);
    platform::installConsole(&console);
    const std::string burst = std::string(17, 'f') + "n";
    pty.type(burst);
    ::usleep(20'000);
    console.pollInput();
    std::string got;
    for (std::size_t i = 0; i < burst.size(); ++i) got += static_cast<char>(KEYCODE());
    EXPECT_EQ(got, burst);
    platform::installConsole(nullptr);
}

TEST(TerminalKeyboardBuffer, APasteBeyondTheBufferIsReadAndDropped) {
    testing::Pty pty(25, 80);
    platform::TerminalFrontEnd frontEnd(pty.slave, pty.slave, false);
    platform::Console console(frontEnd);
    platform::installConsole(&console);
    // Several of the front end's reads, all waiting before the program looks: as much as
    // the terminal takes in without being read.
    ::fcntl(pty.master, F_SETFL, ::fcntl(pty.master, F_GETFL) | O_NONBLOCK);
    const std::string chunk(512, 't');
    std::size_t typed = 0;
    while (typed < 64 * 1024 && ::write(pty.master, chunk.data(), chunk.size()) > 0) {
        typed += chunk.size();
    }
    ASSERT_GT(typed, 8192u);
    ::usleep(100'000);

    console.pollInput();
    EXPECT_EQ(std::string(console.keys.begin(), console.keys.end()), std::string(15, 't'));
    console.keys.clear();
    for (int poll = 0; poll < 5; ++poll) {
        ::usleep(20'000);
        console.pollInput();
        EXPECT_TRUE(console.keys.empty()) << "the rest of the paste came later";
    }
    int waiting = -1;
    ::ioctl(pty.slave, FIONREAD, &waiting);
    EXPECT_EQ(waiting, 0);

    pty.type("x");
    ::usleep(20'000);
    console.pollInput();
    EXPECT_EQ(KEYCODE(), 'x');
    platform::installConsole(nullptr);
}

}  // namespace
}  // namespace tondel
