// The terminal front end: takes a real terminal (raw mode, alternate screen, hidden cursor,
// xterm mouse reports 1000 and 1006), shows the screen through the renderer, brings keys
// and clicks in through the input decoder, and gives the terminal back as it found it.
#pragma once

#include "platform/internal.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <poll.h>
#include <termios.h>

#include "platform/clock.h"
#include "platform/console/front_end.h"
#include "platform/console/outside_watch.h"
#include "platform/console/terminal/input_decoder.h"
#include "platform/console/terminal/renderer.h"
#include "platform/console/terminal/terminal_capabilities.h"

namespace tondel::platform {

// Screen rows for a terminal of the given rows: as many as it has, 20 to 50.
int screenRowsFor(int terminalRows);

class TerminalFrontEnd : public FrontEnd {
  public:
    // The window title to show, asked for at each frame; empty: the terminal's own.
    using TitleSource = std::function<std::string()>;

    // Takes the terminal on inFd (a tty) for output to outFd. With mouse false no mouse
    // reports are asked for, so the terminal keeps its own use of the mouse. The screen is
    // drawn in the character set named (as nl_langinfo names it). With a title source (and
    // UTF-8), the terminal's title is saved on its title stack while the screen is taken.
    // The alternate screen, the cursor's sequences and the colours are the terminal's own,
    // as its terminfo entry gives them (xterm's by default).
    TerminalFrontEnd(int inFd, int outFd, bool mouse, std::string_view codeset = "UTF-8",
                     TitleSource title = {}, TerminalCapabilities capabilities = {});
    ~TerminalFrontEnd() override;
    TerminalFrontEnd(const TerminalFrontEnd&) = delete;
    TerminalFrontEnd& operator=(const TerminalFrontEnd&) = delete;

    // Gives the terminal back: modes, main screen, cursor; the signal handlers go too.
    // Safe to call more than once.
    void restore();

    int rows() const override { return rows_; }
    WallTime now() override;
    std::int64_t monotonicMs() override { return monotonicClockMs(); }
    std::vector<InputEvent> wait(const Screen& screen, std::int64_t deadlineMs) override;
    void setCursorVisible(bool visible) override;
    void setCancel(bool enabled) override;

  private:
    void take();
    void release();
    bool inForeground() const;
    void takeInForeground();
    bool applyMode();
    void updateSize();
    void handleSignals(const Screen& screen);
    // Gives the terminal back and stops as a job does; takes it again once continued.
    void suspend();
    // After a wake (a signal, a stop): the size looked at again, the screen re-entered at
    // a new one, and the frame sent.
    void showAfresh(const Screen& screen);
    // The terminal's own keys, taken out of the input: the suspend key (Ctrl-Z) stops the
    // program as a job, Ctrl-L draws the whole screen anew. The rest goes to the program.
    std::vector<InputEvent> terminalKeys(std::vector<InputEvent> events, const Screen& screen);
    void flush(const Screen& screen);
    void updateTitle();
    std::vector<InputEvent> readInput();
    // The input as the screen shown takes it: while the terminal is too small, no key but X.
    std::vector<InputEvent> shownInput(std::vector<InputEvent> events) const;
    // The keys the outside sources pressed, as the screen shown takes them.
    std::vector<InputEvent> outsideKeys(const std::vector<OutsideSource*>& outside);
    // Drains the outside sources poll() found readable; true when there was one.
    static bool takeOutside(const std::vector<OutsideSource*>& outside,
                            const std::vector<pollfd>& fds);
    void send(std::string_view bytes);
    std::string enterSequence() const;
    std::string leaveSequence() const;

    int in_;
    int out_;
    bool mouse_;
    TerminalCapabilities capabilities_;
    termios saved_{};
    bool taken_ = false;
    bool restored_ = false;
    bool cancel_ = true;
    bool cursorVisible_ = false;
    int rows_ = 25;
    TerminalSize size_;
    Renderer renderer_;
    InputDecoder decoder_;
    // Control sequences waiting to go out with the next frame; entered_ once the
    // sequences that take the screen have gone out.
    std::string pending_;
    bool entered_ = false;
    TitleSource title_;
    std::string shownTitle_;  // empty: the terminal's own
};

}  // namespace tondel::platform
