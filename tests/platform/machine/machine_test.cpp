// The emulated machine: interrupt dispatch, conventional memory bounds, the port bus, and
// the mouse driver's functions.
#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <vector>

#include "platform/console/console.h"
#include "platform/console/console_state.h"
#include "platform/machine/machine_state.h"
#include "platform/mouse/mouse_driver.h"
#include "platform/trace.h"
#include "support/screen_rig.h"

namespace tondel {
namespace {

using testing::ScreenRig;

// Tests the emulated machine through the free functions a program calls, such as FT_INP, POKEBYTES
// and CallInterrupt. These act on the installed machine and console, which a ScreenRig on the
// stack supplies, so a test builds its rig before the first call. Mouse input starts at the rig's
// front end, reaches the driver when the console polls, and comes back in the registers of
// interrupt 33h. The last test needs no rig: it checks which procedures the call trace names after
// an exception.
class EchoPort : public platform::PortDevice {
  public:
    std::uint8_t readPort(std::uint16_t port) override {
        // The answer mixes the port with the last value written, so a wrong port shows as well as
        // a lost write. The cast keeps the low byte.
        return static_cast<std::uint8_t>(port + last);
    }
    void writePort(std::uint16_t, std::uint8_t value) override { last = value; }
    std::uint8_t last = 0;
};

TEST(Machine, PortsWithoutADeviceReadFFAndOutputArgumentsAreChecked) {
    ScreenRig rig;
    EchoPort device;
    // Two ports from 224h: 224h and 225h.
    rig.machine.attachPorts(0x224, 2, &device);
    EXPECT_EQ(FT_INP(0x300), 0xFF);
    EXPECT_TRUE(FT_OUTP(0x300, 7));  // written to nowhere, and ignored
    EXPECT_TRUE(FT_OUTP(0x225, 0x10));
    EXPECT_EQ(FT_INP(0x224), (0x24 + 0x10) & 0xFF);
    // A value outside 0 to 255 is refused, not cut to a byte; 256 would otherwise arrive as 0 and
    // -1 as FFh. The check of device.last below shows that neither got through.
    EXPECT_FALSE(FT_OUTP(0x225, 256));
    EXPECT_FALSE(FT_OUTP(0x225, -1));
    EXPECT_FALSE(FT_OUTP(0x10000, 1));
    EXPECT_EQ(device.last, 0x10);
    // A port number out of range reads 0, while a valid port with no device reads FFh.
    EXPECT_EQ(FT_INP(-5), 0);
    rig.machine.detachPorts(&device);
    EXPECT_EQ(FT_INP(0x224), 0xFF);
}

TEST(Machine, MemoryOutsideTheArenaReadsZeroAndDropsWrites) {
    ScreenRig rig;
    const std::array<std::uint8_t, 4> bytes{1, 2, 3, 4};
    POKEBYTES(FarAddress{0xFFFF, 0xFFFE}, bytes);  // linear 10FFEEh: beyond 64 KiB
    // Filled with nines, so that the zeros must have been stored by PEEKBYTES.
    std::array<std::uint8_t, 4> back{9, 9, 9, 9};
    PEEKBYTES(FarAddress{0xFFFF, 0xFFFE}, back);
    EXPECT_EQ(back, (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
    // Linear address FFFEh: the first two bytes fill the last places of the 64 KiB, the other two
    // fall outside. The limit works byte by byte, not on the whole block.
    POKEBYTES(FarAddress{0x0FFF, 0x000E}, bytes);  // straddles the arena's end
    PEEKBYTES(FarAddress{0x0FFF, 0x000E}, back);
    EXPECT_EQ(back, (std::array<std::uint8_t, 4>{1, 2, 0, 0}));
    POKEBYTES(PROGRAMBUF(), bytes);
    PEEKBYTES(PROGRAMBUF(), back);
    EXPECT_EQ(back, bytes);
}

TEST(Machine, ServicesWithNothingInstalledFailAsAnInternalError) {
    // Nothing is put back afterwards, so a later test has to bring a rig of its own.
    platform::installMachine(nullptr);
    platform::installConsole(nullptr);
    RegisterBlock registers;
    EXPECT_THROW(FT_INP(0x220), std::logic_error);
    EXPECT_THROW(CallInterrupt(0x2F, registers), std::logic_error);
    EXPECT_THROW(MAXROW(), std::logic_error);
    EXPECT_THROW(KEYCODE(), std::logic_error);
}

TEST(Machine, InterruptWithoutHandlerLeavesRegisters) {
    ScreenRig rig({25, false, {}});
    RegisterBlock r;
    r.ax = 0;
    r.bx = 0x1234;
    // With a driver present ax 0 means reset and comes back non-zero, so an unchanged 0 tells a
    // program that there is no mouse.
    CallInterrupt(0x33, r);
    EXPECT_EQ(r.ax, 0);
    EXPECT_EQ(r.bx, 0x1234);
}

TEST(MouseDriver, ResetHidesAndCountsShowsAgainstHides) {
    ScreenRig rig;
    RegisterBlock r;
    CallInterrupt(0x33, r);
    EXPECT_NE(r.ax, 0);
    EXPECT_FALSE(rig.mouseDriver.visible());
    RegisterBlock show{.ax = 1};
    RegisterBlock hide{.ax = 2};
    CallInterrupt(0x33, show);
    EXPECT_TRUE(rig.mouseDriver.visible());
    CallInterrupt(0x33, hide);
    CallInterrupt(0x33, hide);
    CallInterrupt(0x33, show);
    // Shows and hides are counted: the reset leaves the pointer one show short, the first show
    // reveals it, two hides then need two shows, and only one has been made here.
    EXPECT_FALSE(rig.mouseDriver.visible());
    CallInterrupt(0x33, show);
    EXPECT_TRUE(rig.mouseDriver.visible());
}

TEST(MouseDriver, ReportsEveryPressEvenWhenReleasedInTheSameRead) {
    ScreenRig rig;
    // Press and release are both queued before the one poll below, so a driver that kept just the
    // latest state would lose the press.
    rig.frontEnd.click(24, 79);
    rig.console.pollInput();
    RegisterBlock state{.ax = 3};
    CallInterrupt(0x33, state);
    EXPECT_EQ(state.bx & 1, 1);
    // The driver answers in pixels, eight to a character cell: column 79 becomes 632 and row 24
    // becomes 192.
    EXPECT_EQ(state.cx, 79 * 8);
    EXPECT_EQ(state.dx, 24 * 8);
    state = RegisterBlock{.ax = 3};
    CallInterrupt(0x33, state);
    EXPECT_EQ(state.bx & 1, 0);
    state = RegisterBlock{.ax = 3};
    CallInterrupt(0x33, state);  // nothing new: the last state stays
    EXPECT_EQ(state.bx & 1, 0);
    EXPECT_EQ(state.cx, 79 * 8);
}

// Reports that only move the pointer are merged into the pending one with the same
// buttons; every change of the buttons is kept, in order, at the position it ended with.
TEST(MouseDriver, MergesPointerMovesAndKeepsEveryButtonChange) {
    struct Report {
        int column, row, buttons;
    };
    struct Case {
        const char* name;
        std::vector<Report> reports;
        std::vector<Report> reads;  // function 3 until it repeats itself
    };
    // In "move, click, move" the release at 1,1 and the move to 7,7 both have no button down, so
    // they merge and the release is read at 7,7.
    const Case cases[] = {
        {"moves", {{1, 1, 0}, {5, 2, 0}, {9, 3, 0}}, {{9, 3, 0}}},
        {"drag", {{2, 2, 1}, {3, 2, 1}, {4, 2, 1}, {4, 2, 0}}, {{4, 2, 1}, {4, 2, 0}}},
        {"move, click, move",
         {{1, 1, 0}, {1, 1, 1}, {1, 1, 0}, {7, 7, 0}},
         {{1, 1, 0}, {1, 1, 1}, {7, 7, 0}}},
        {"right then left", {{3, 3, 2}, {3, 3, 3}, {3, 3, 1}}, {{3, 3, 2}, {3, 3, 3}, {3, 3, 1}}},
    };
    for (const Case& c : cases) {
        ScreenRig rig;
        // The front end takes the row first, whereas Report holds the column first.
        for (const Report& r : c.reports) rig.frontEnd.mouse(r.row, r.column, r.buttons);
        // A single poll hands over the whole list, so the reports are pending together and can
        // merge.
        rig.console.pollInput();
        std::vector<Report> reads;
        // The loop normally ends at the first repeated state. The bound of 10 is above the longest
        // expected list, 3, so a driver that never settles fails the size check and does not hang.
        for (int i = 0; i < 10; ++i) {
            RegisterBlock state{.ax = 3};
            CallInterrupt(0x33, state);
            const Report read{state.cx / 8, state.dx / 8, state.bx};
            if (!reads.empty() && reads.back().column == read.column &&
                reads.back().row == read.row && reads.back().buttons == read.buttons) {
                break;
            }
            reads.push_back(read);
        }
        ASSERT_EQ(reads.size(), c.reads.size()) << c.name;
        for (std::size_t i = 0; i < reads.size(); ++i) {
            EXPECT_EQ(reads[i].column, c.reads[i].column) << c.name << " read " << i;
            EXPECT_EQ(reads[i].row, c.reads[i].row) << c.name << " read " << i;
            EXPECT_EQ(reads[i].buttons, c.reads[i].buttons) << c.name << " read " << i;
        }
    }
}

void INNER() {
    PROC();
    throw std::runtime_error("boom");
}
void OUTER() {
    PROC();
    INNER();
}

TEST(CallTrace, RecordsTheProceduresAnExceptionLeft) {
    // The record outlives the exception that filled it, so names left by earlier tests are dropped
    // first.
    takeUnwound();
    EXPECT_THROW(OUTER(), std::runtime_error);
    // Unwinding leaves the inner procedure first, which gives the order. Taking the list also
    // empties it, as the next check shows.
    EXPECT_EQ(takeUnwound(), (std::vector<std::string>{"INNER", "OUTER"}));
    EXPECT_TRUE(takeUnwound().empty());
}

}  // namespace
}  // namespace tondel
