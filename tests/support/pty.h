// A pseudo-terminal for the terminal tests: the master side the test reads and types on,
// and a slave side the front end takes.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace tondel::testing {

class Pty {
  public:
    Pty(int rows, int columns) {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        EXPECT_GE(master, 0);
        EXPECT_EQ(::grantpt(master), 0);
        EXPECT_EQ(::unlockpt(master), 0);
        slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
        EXPECT_GE(slave, 0);
        resize(rows, columns);
    }
    ~Pty() {
        ::close(slave);
        closeMaster();
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    void resize(int rows, int columns) const {
        winsize size{};
        size.ws_row = static_cast<unsigned short>(rows);
        size.ws_col = static_cast<unsigned short>(columns);
        ::ioctl(master, TIOCSWINSZ, &size);
    }
    // Everything written to the terminal so far, waiting up to quietMs for more each time.
    std::string output(int quietMs = 20) const {
        std::string text;
        char buffer[8192];
        pollfd fd{master, POLLIN, 0};
        while (::poll(&fd, 1, quietMs) > 0 && (fd.revents & POLLIN) != 0) {
            const ssize_t got = ::read(master, buffer, sizeof buffer);
            if (got <= 0) break;
            text.append(buffer, static_cast<std::size_t>(got));
        }
        return text;
    }
    void type(const std::string& bytes) const {
        ASSERT_EQ(::write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    termios mode() const {
        termios t{};
        ::tcgetattr(slave, &t);
        return t;
    }
    // The terminal window closes: the slave side is hung up.
    void closeMaster() {
        if (master >= 0) ::close(master);
        master = -1;
    }
    std::string slaveName() const { return ::ptsname(master); }

    int master = -1;
    int slave = -1;
};

inline bool sameMode(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
           a.c_cflag == b.c_cflag && a.c_cc[VMIN] == b.c_cc[VMIN];
}

}  // namespace tondel::testing
