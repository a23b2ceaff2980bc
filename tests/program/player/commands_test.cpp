// Keys whose command does not apply in the player's state: they change nothing and send
// nothing to the drive. A tap on interrupt 2Fh counts every device request that is not a
// query (IOCTL input), that is every request that would move the drive.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/machine/machine_state.h"
#include "support/player_screen.h"
#include "support/window_watch.h"

namespace tondel::testing {
namespace {

using platform::screenText;

class CommandTap : public platform::InterruptHandler {
  public:
    explicit CommandTap(platform::InterruptHandler* real) : real_(real) {}
    void interrupt(RegisterBlock& registers, platform::Machine& machine) override {
        if (registers.ax == 0x1510) {
            const std::uint32_t header =
                platform::ConventionalMemory::linear({registers.es, registers.bx});
            if (machine.memory.read(header + 2) != 3) ++commands;
        }
        if (real_ != nullptr) real_->interrupt(registers, machine);
    }
    int commands = 0;

  private:
    platform::InterruptHandler* real_;
};

struct State {
    const char* name;
    const char* disc;
    std::function<void(Rig&)> reach;
    const char* status;
    std::string refused;
};

TEST(PlayerRefusedKeys, NothingReachesTheDriveAndNothingChanges) {
    const State states[] = {
        {"stopped", "demo", [](Rig&) {}, "Stop", "ASFR"},
        {"playing", "demo", [](Rig& rig) { press(rig, "P"); }, "Playing", "P"},
        {"paused", "demo",
         [](Rig& rig) {
             press(rig, "P");
             rig.runFor(1000);
             press(rig, "A");
         },
         "Pause", "A0123456789"},
        {"playing the last track", "short",
         [](Rig& rig) {
             press(rig, "3");
             rig.runFor(500);
         },
         "Playing", "NP"},
        {"tray open", "demo",
         [](Rig& rig) {
             press(rig, "C");
             rig.runFor(500);
         },
         "Open", "PASVNFR1"},
        {"data disc", "data", [](Rig&) {}, "Data Disc", "PASVNFR1"},
    };
    for (const State& s : states) {
        Rig rig(withDisc(s.disc));
        CommandTap tap(rig.machine.interruptHandler(0x2F));
        rig.machine.setInterrupt(0x2F, &tap);
        rig.start();
        ASSERT_TRUE(rig.runUntil(
            [] { return statusText() == "Stop" || statusText() == "Data Disc"; }, 5000))
            << s.name;
        s.reach(rig);
        rig.runFor(300);
        ASSERT_EQ(statusText(), s.status) << s.name;
        const std::string track = trackShown();
        const int playMode = rig.records.state.playMode;
        for (const char key : s.refused) {
            const int before = tap.commands;
            press(rig, std::string(1, key));
            rig.runFor(300);
            EXPECT_EQ(tap.commands, before) << s.name << ": " << key;
            EXPECT_EQ(statusText(), s.status) << s.name << ": " << key;
            EXPECT_EQ(rig.records.state.entryTrack, 0) << s.name << ": " << key;
            EXPECT_EQ(rig.records.state.playMode, playMode) << s.name << ": " << key;
            if (s.status != std::string("Playing")) {
                EXPECT_EQ(trackShown(), track) << s.name << ": " << key;
            }
        }
    }
}

// Info and the mixer wait while a typed track number is pending, and the mixer while its
// button is greyed (no card): the key opens no window, and a pending number still commits.
TEST(PlayerRefusedKeys, InfoAndMixerWhileANumberIsPendingOrTheMixerIsGreyed) {
    struct Case {
        const char* name;
        std::string blaster;
        std::string typed;  // before the window key
        char key;
    };
    const Case cases[] = {
        {"Info while 1 is pending", "A220", "1", 'I'},
        {"mixer while 1 is pending", "A220", "1", 'B'},
        {"mixer without a card", "", "", 'B'},
    };
    for (const Case& c : cases) {
        RigOptions options;
        options.blaster = c.blaster;
        WindowRig rig(options);
        rig.start();
        ASSERT_TRUE(waitForStatus(rig, "Stop", 5000)) << c.name;
        // A window that opened would wait for its close key: the watch ends it with an
        // exception instead.
        rig.watch.limit(rig.now() + 3000);
        for (const char digit : c.typed) press(rig, std::string(1, digit));
        EXPECT_NO_THROW(press(rig, std::string(1, c.key))) << c.name;
        EXPECT_EQ(screenText(9, 33, 10).find("mixer"), std::string::npos) << c.name;
        EXPECT_NE(screenText(9, 35, 6), " Info ") << c.name;
        if (!c.typed.empty()) {
            EXPECT_EQ(rig.records.state.entryTrack, 1) << c.name;
            EXPECT_NO_THROW(rig.runFor(2500)) << c.name;
            EXPECT_EQ(statusText(), "Playing") << c.name;
            EXPECT_EQ(trackShown(), "01") << c.name;
        }
    }
}

}  // namespace
}  // namespace tondel::testing
