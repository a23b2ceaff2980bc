// Mouse access through interrupt 33h: the function numbers, the registers read back, the
// cell from driver units, and no driver call at all without a driver.
#include <gtest/gtest.h>

#include <vector>

#include "mouse/mouse.h"
#include "platform/machine/machine_state.h"
#include "platform/mouse/mouse_driver.h"

namespace tondel {
namespace {

// A driver that records the functions called and answers with chosen registers.
struct ScriptedDriver : platform::InterruptHandler {
    void interrupt(RegisterBlock& r, platform::Machine&) override {
        functions.push_back(r.ax);
        if (r.ax == 0) r.ax = resetStatus;
        if (r.ax == 3) {
            r.bx = buttons;
            r.cx = x;
            r.dx = y;
        }
    }
    std::vector<std::uint16_t> functions;
    std::uint16_t resetStatus = 0xFFFF;
    std::uint16_t buttons = 0, x = 0, y = 0;
};

class MouseAccess : public ::testing::Test {
  protected:
    MouseAccess() {
        machine.setInterrupt(0x33, &driver);
        platform::installMachine(&machine);
    }
    ~MouseAccess() override { platform::installMachine(nullptr); }
    platform::Machine machine;
    ScriptedDriver driver;
    MouseState mouse;
};

TEST_F(MouseAccess, ReadsCellAndLeftButtonFromDriverUnits) {
    ASSERT_TRUE(MSTEST(mouse));
    struct Case {
        std::uint16_t buttons, x, y;
        int column, row;
        bool left;
    };
    const Case cases[] = {
        {1, 639, 199, 79, 24, true},
        {1, 7, 7, 0, 0, true},
        {0, 8, 8, 1, 1, false},
        {2, 320, 96, 40, 12, false},
        {4, 0, 0, 0, 0, false},
        {7, 15, 16, 1, 2, true},
        {0, 0xFFFF, 0xFFF8, 8191, 8191, false},  // taken as unsigned 16-bit values
    };
    for (const Case& c : cases) {
        driver.buttons = c.buttons;
        driver.x = c.x;
        driver.y = c.y;
        MSGETSTATE(mouse);
        EXPECT_EQ(mouse.column, c.column) << c.x;
        EXPECT_EQ(mouse.row, c.row) << c.y;
        EXPECT_EQ(mouse.leftDown, c.left) << c.buttons;
    }
    EXPECT_EQ(driver.functions.back(), 3);
}

TEST_F(MouseAccess, CallsDriverFunctionsOnlyWhenPresent) {
    driver.resetStatus = 0;  // the driver says it is not installed
    EXPECT_FALSE(MSTEST(mouse));
    EXPECT_FALSE(mouse.present);
    MSSHOW(mouse);
    MSHIDE(mouse);
    MSGETSTATE(mouse);
    EXPECT_EQ(driver.functions, std::vector<std::uint16_t>{0});
    EXPECT_FALSE(mouse.column || mouse.row || mouse.leftDown);

    driver.resetStatus = 0xFFFF;
    EXPECT_TRUE(MSTEST(mouse));
    MSSHOW(mouse);
    MSHIDE(mouse);
    EXPECT_EQ(driver.functions, (std::vector<std::uint16_t>{0, 0, 1, 2}));
}

TEST(MouseAccessNoDriver, InterruptWithoutHandlerMeansNoMouse) {
    platform::Machine machine;
    platform::installMachine(&machine);
    MouseState mouse;
    EXPECT_FALSE(MSTEST(mouse));
    MSGETSTATE(mouse);
    EXPECT_FALSE(mouse.leftDown.has_value());
    platform::installMachine(nullptr);
}

TEST(MouseAccessDriver, PointerVisibilityFollowsTheHideCount) {
    platform::Machine machine;
    platform::MouseDriver driver;
    machine.setInterrupt(0x33, &driver);
    platform::installMachine(&machine);
    MouseState mouse;
    ASSERT_TRUE(MSTEST(mouse));
    EXPECT_FALSE(driver.visible());  // a reset leaves it hidden
    MSSHOW(mouse);
    EXPECT_TRUE(driver.visible());
    MSHIDE(mouse);
    MSHIDE(mouse);
    MSSHOW(mouse);
    EXPECT_FALSE(driver.visible());
    MSSHOW(mouse);
    EXPECT_TRUE(driver.visible());
    MSTEST(mouse);  // a second reset hides it again
    EXPECT_FALSE(driver.visible());
    platform::installMachine(nullptr);
}

}  // namespace
}  // namespace tondel
