// The Sound Blaster mixer access: the BLASTER setting, and the register-select and data
// sequences GETSBVOL and SETSBVOL send to the card's ports.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/machine/sound_blaster/blaster.h"
#include "platform/machine/sound_blaster/mixer_chip.h"
#include "support/screen_rig.h"
#include "windows/windows.h"

namespace tondel {
namespace {

using testing::ScreenRig;
using testing::ScreenRigOptions;

struct BlasterCase {
    std::optional<std::string> setting;  // nullopt: BLASTER unset
    bool found;
    int basePort;
    std::optional<std::uint16_t> address;
};

const BlasterCase kBlasterCases[] = {
    {"A220 I5 D1 T3", true, 220, 0x220},
    {"T4 D1 A240 I7", true, 240, 0x240},
    {"A260", true, 260, 0x260},
    {"A280 I10", true, 280, 0x280},
    {"A2809", true, 280, 0x280},  // only three characters are read
    {"A210 I5 D1", false, 0, std::nullopt},
    // the neighbours of the accepted ports
    {"A200", false, 0, std::nullopt},
    {"A230", false, 0, std::nullopt},
    {"A270", false, 0, std::nullopt},
    {"A290", false, 0, std::nullopt},
    {"A2A0", false, 0, std::nullopt},
    {std::nullopt, false, 0, std::nullopt},
    {"", false, 0, std::nullopt},
    {"a220 I5", false, 0, std::nullopt},  // lower-case a: the first three characters, a22
    {"220 I5", true, 220, 0x220},         // no A: the first three characters
    {"A22", false, 0, std::nullopt},
    {"A", false, 0, std::nullopt},
    {"A 220", false, 0, std::nullopt},  // a blank ends the number at once
    {"A22x0", false, 0, std::nullopt},
    {"I5 AA220", false, 0, std::nullopt},  // the first A counts
    {"%$#\x01\xff garbage", false, 0, std::nullopt},
};

TEST(SoundBlaster, IssbinstReadsTheBasePortFromTheEnvironment) {
    for (const BlasterCase& c : kBlasterCases) {
        const std::string name = c.setting.value_or("(unset)");
        ScreenRigOptions options;
        if (c.setting) options.environment["BLASTER"] = *c.setting;
        ScreenRig rig(options);
        int basePort = 999;
        EXPECT_EQ(ISSBINST(basePort), c.found) << name;
        EXPECT_EQ(basePort, c.basePort) << name;
        // The machine reads the setting the same way, so the chip sits where the program looks.
        EXPECT_EQ(platform::blasterPort(c.setting.value_or("")), c.address) << name;
    }
}

TEST(SoundBlaster, BasePortNumbersStandForHexadecimalAddresses) {
    EXPECT_EQ(platform::basePortAddress(220), 0x220);
    EXPECT_EQ(platform::basePortAddress(240), 0x240);
    EXPECT_EQ(platform::basePortAddress(260), 0x260);
    EXPECT_EQ(platform::basePortAddress(280), 0x280);
}

// Records every access to the ports it is attached to; reads answer from a register file.
class PortLog : public platform::PortDevice {
  public:
    struct Access {
        char direction;  // 'o' out, 'i' in
        std::uint16_t port;
        int value;
        bool operator==(const Access&) const = default;
    };
    std::uint8_t readPort(std::uint16_t port) override {
        const std::uint8_t value = port % 2 == 1 ? registers[selected] : 0;
        log.push_back({'i', port, value});
        return value;
    }
    void writePort(std::uint16_t port, std::uint8_t value) override {
        if (port % 2 == 0) selected = value;
        log.push_back({'o', port, value});
    }
    std::uint8_t selected = 0;
    std::uint8_t registers[256] = {};
    std::vector<Access> log;
};

TEST(SoundBlaster, GetsbvolSelectsEachRegisterBeforeReadingIt) {
    struct Case {
        const char* blaster;
        std::uint16_t index;
    };
    for (const Case& c : {Case{"A220 I5 D1 T3", 0x224}, Case{"T4 D1 A240 I7", 0x244}}) {
        ScreenRig rig({.environment = {{"BLASTER", c.blaster}}});
        PortLog card;
        card.registers[0x22] = 0xC8;
        card.registers[0x28] = 0x3F;
        rig.machine.attachPorts(c.index, 2, &card);
        int basePort = 0;
        ASSERT_TRUE(ISSBINST(basePort));

        const MixerLevels levels = GETSBVOL(basePort);

        EXPECT_EQ(levels.masterLeft, 12);
        EXPECT_EQ(levels.masterRight, 8);
        EXPECT_EQ(levels.cdLeft, 3);
        EXPECT_EQ(levels.cdRight, 15);
        const std::uint16_t data = c.index + 1;
        const std::vector<PortLog::Access> expected = {
            {'o', c.index, 0x22}, {'i', data, 0xC8}, {'o', c.index, 0x28}, {'i', data, 0x3F}};
        EXPECT_EQ(card.log, expected) << c.blaster;
    }
}

TEST(SoundBlaster, SetsbvolWritesBothRegistersNibblePackedWithoutReadingBack) {
    ScreenRig rig;
    PortLog card;
    rig.machine.attachPorts(0x224, 2, &card);

    SETSBVOL(220, MixerLevels{15, 15, 0, 7});

    const std::vector<PortLog::Access> expected = {
        {'o', 0x224, 0x22}, {'o', 0x225, 0xFF}, {'o', 0x224, 0x28}, {'o', 0x225, 0x07}};
    EXPECT_EQ(card.log, expected);
}

TEST(SoundBlaster, LevelsRoundTripThroughTheMixerChip) {
    ScreenRig rig;
    platform::MixerChip chip(0x260);
    chip.attach(rig.machine);

    EXPECT_EQ(GETSBVOL(260).masterLeft, 15);  // the chip's power-on levels
    SETSBVOL(260, MixerLevels{1, 2, 13, 14});
    const MixerLevels back = GETSBVOL(260);

    EXPECT_EQ(back.masterLeft, 1);
    EXPECT_EQ(back.masterRight, 2);
    EXPECT_EQ(back.cdLeft, 13);
    EXPECT_EQ(back.cdRight, 14);
    EXPECT_EQ(chip.reg(0x22), 0x12);
    EXPECT_EQ(chip.reg(0x28), 0xDE);
    rig.machine.detachPorts(&chip);
}

}  // namespace
}  // namespace tondel
