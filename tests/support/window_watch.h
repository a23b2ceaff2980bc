// A watch on the screen while a window's own loop runs. The Info and mixer
// windows return only when they close, so tests look at the screen from inside
// the waits of that loop: the rig's console is replaced by one whose front end
// runs the test's checks before each wait and hands the wait on to the rig's
// headless front end (same clock, same scripted input). Also the helpers the window tests
// share: the window area's rows, a pressed button, and a player settled on a loaded disc.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/console/console_state.h"
#include "platform/console/headless.h"
#include "support/rig.h"

namespace tondel::testing {

class WatchedFrontEnd : public platform::FrontEnd {
  public:
    explicit WatchedFrontEnd(platform::HeadlessFrontEnd& inner) : inner_(inner) {}

    int rows() const override { return inner_.rows(); }
    platform::WallTime now() override { return inner_.now(); }
    std::int64_t monotonicMs() override { return inner_.monotonicMs(); }
    void setCursorVisible(bool visible) override { inner_.setCursorVisible(visible); }
    void setCancel(bool enabled) override { inner_.setCancel(enabled); }

    std::vector<platform::InputEvent> wait(const platform::Screen& screen,
                                           std::int64_t deadlineMs) override {
        const std::int64_t now = inner_.monotonicMs();
        if (now > limitMs_) throw std::runtime_error("the loop ran past the test's time limit");
        for (Check& check : checks_) {
            if (!check.done && check.fromMs <= now && now <= check.toMs) {
                check.run();
                check.done = check.once;
            }
        }
        return inner_.wait(screen, deadlineMs);
    }

    // Runs the check once, at the first wait at or after atMs.
    void at(std::int64_t atMs, std::function<void()> check) {
        checks_.push_back({atMs, INT64_MAX, true, false, std::move(check)});
    }
    // Runs the check at every wait from fromMs to toMs.
    void during(std::int64_t fromMs, std::int64_t toMs, std::function<void()> check) {
        checks_.push_back({fromMs, toMs, false, false, std::move(check)});
    }
    // A loop still waiting after this clock time is stopped with an exception, so
    // that a window that fails to close ends its test instead of hanging it.
    void limit(std::int64_t ms) { limitMs_ = ms; }
    // Checks registered with `at` that have not run yet.
    int pending() const {
        int count = 0;
        for (const Check& check : checks_) count += check.once && !check.done ? 1 : 0;
        return count;
    }

  private:
    struct Check {
        std::int64_t fromMs;
        std::int64_t toMs;
        bool once;
        bool done;
        std::function<void()> run;
    };
    platform::HeadlessFrontEnd& inner_;
    std::vector<Check> checks_;
    std::int64_t limitMs_ = INT64_MAX;
};

// The whole rig, its console seen through a WatchedFrontEnd.
class WindowRig : public Rig {
  public:
    explicit WindowRig(const RigOptions& options = {})
        : Rig(options), watch(frontEnd), watchedConsole(watch) {
        watchedConsole.environment = console.environment;
        watchedConsole.mouse = console.mouse;
        platform::installConsole(&watchedConsole);
    }
    ~WindowRig() { platform::installConsole(&console); }

    WatchedFrontEnd watch;
    platform::Console watchedConsole;
};

// Columns 16 to 61 of a row: the width of both windows.
inline std::string windowRow(int row) {
    return platform::screenText(row, 16, 46);
}

// A window button drawn pressed has its top-left corner (row 15) in the dark edge colour.
inline bool pressed(int left) {
    return platform::cellColour(15, left) == "N/W";
}

// Starts the player and runs it until the disc has loaded and stands stopped.
inline void settle(WindowRig& rig) {
    rig.start();
    ASSERT_TRUE(rig.runUntil([&] { return rig.records.state.status == StStop; }));
}

}  // namespace tondel::testing
