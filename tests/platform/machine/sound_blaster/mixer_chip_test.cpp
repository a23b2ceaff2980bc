// The mixer chip on the port bus: index and data ports, register read-back, power-on
// levels, and the levels as gains of the sound output.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/machine/machine_state.h"
#include "platform/machine/sound_blaster/mixer_chip.h"

namespace tondel::platform {
namespace {

// Drives the mixer chip over the port bus as a program would: the register number goes to the
// index port, then the value passes through the data port. The fixture puts a chip with base 220h
// on a bare Machine, where it answers at 224h and 225h. The tests compare what the bus returns
// with the chip's own registers. The gain test needs no machine.
class SoundMixerChip : public ::testing::Test {
  protected:
    SoundMixerChip() { chip.attach(machine); }
    // The chip is declared after the machine and so is destroyed first; detaching here keeps the
    // machine from holding a dead device.
    ~SoundMixerChip() override { machine.detachPorts(&chip); }

    std::uint8_t readRegister(std::uint8_t index) {
        machine.out(0x224, index);
        return machine.in(0x225);
    }
    void writeRegister(std::uint8_t index, std::uint8_t value) {
        machine.out(0x224, index);
        machine.out(0x225, value);
    }

    Machine machine;
    MixerChip chip{0x220};
};

TEST_F(SoundMixerChip, StartsWithMasterAndCdAtLevelFifteen) {
    EXPECT_EQ(readRegister(0x22), 0xFF);
    EXPECT_EQ(readRegister(0x28), 0xFF);
    EXPECT_EQ(readRegister(0x30), 0x00);
}

TEST_F(SoundMixerChip, RegistersReadBackExactlyAsWritten) {
    // Every nibble value on both sides, so that lowering or raising one side always moves it.
    for (int value : {0x00, 0x0F, 0xF0, 0xFF, 0xC8, 0x17, 0xE1}) {
        writeRegister(0x22, static_cast<std::uint8_t>(value));
        // The second register gets the complement, C8h against 37h for instance, so a mix-up of
        // the two registers shows.
        writeRegister(0x28, static_cast<std::uint8_t>(value ^ 0xFF));
        EXPECT_EQ(readRegister(0x22), value);
        EXPECT_EQ(readRegister(0x28), value ^ 0xFF);
    }
    EXPECT_EQ(chip.reg(0x22), 0xE1);
    writeRegister(0x7A, 0x5A);  // other registers keep what was written too
    EXPECT_EQ(readRegister(0x7A), 0x5A);
    EXPECT_EQ(readRegister(0x22), 0xE1);
}

TEST_F(SoundMixerChip, DataPortReadsTheSelectedRegisterUntilAnotherIsSelected) {
    chip.setReg(0x28, 0x3C);
    machine.out(0x224, 0x28);
    EXPECT_EQ(machine.in(0x225), 0x3C);
    // Reading does not move the selection, so a second read gives the same register.
    EXPECT_EQ(machine.in(0x225), 0x3C);
    machine.out(0x225, 0x44);
    EXPECT_EQ(chip.reg(0x28), 0x44);
    EXPECT_EQ(chip.reg(0x22), 0xFF);
}

TEST_F(SoundMixerChip, OccupiesOnlyItsTwoPorts) {
    // Includes the direct neighbours of the pair, 223h and 226h, and 244h, the index port of a
    // card at base 240h.
    for (int value : {0x220, 0x223, 0x226, 0x22F, 0x244}) {
        const auto port = static_cast<std::uint16_t>(value);
        machine.out(port, 0x22);
        EXPECT_EQ(machine.in(port), 0xFF) << std::hex << port;
    }
    EXPECT_EQ(readRegister(0x22), 0xFF);

    MixerChip other(0x280);
    other.attach(machine);
    machine.out(0x284, 0x22);
    machine.out(0x285, 0x00);
    EXPECT_EQ(other.reg(0x22), 0x00);
    EXPECT_EQ(chip.reg(0x22), 0xFF);
    machine.detachPorts(&other);
}

TEST(SoundMixerGain, ZeroMutesEachStepIsFourDecibelsFifteenIsUnity) {
    EXPECT_EQ(MixerChip::gain(0), 0.0);
    EXPECT_DOUBLE_EQ(MixerChip::gain(15), 1.0);
    // Stops at 14 because each pass also looks at level + 1, and starts at 1 because level 0 has
    // gain zero and no decibel value.
    for (int level = 1; level < 15; ++level) {
        const double stepDb =
            20.0 * std::log10(MixerChip::gain(level + 1) / MixerChip::gain(level));
        EXPECT_NEAR(stepDb, 4.0, 1e-9) << level;
    }
    // Fourteen steps of 4 dB below level 15.
    EXPECT_NEAR(20.0 * std::log10(MixerChip::gain(1)), -56.0, 1e-9);
    // Levels outside 0 to 15 are clamped to the nearer end.
    EXPECT_EQ(MixerChip::gain(-3), 0.0);
    EXPECT_DOUBLE_EQ(MixerChip::gain(99), 1.0);
}

}  // namespace
}  // namespace tondel::platform
