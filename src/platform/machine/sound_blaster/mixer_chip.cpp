// The sound card's mixer chip: an index port that selects one of 256 registers and a data
// port that reads or writes the selected one. Every register reads back what was written,
// as the compatibility registers 22h (master) and 28h (CD) of the later cards do.
#include "platform/machine/sound_blaster/mixer_chip.h"

#include <algorithm>
#include <cmath>

#include "platform/machine/sound_blaster/blaster.h"

namespace tondel::platform {
namespace {

constexpr std::uint16_t kIndexOffset = 4;
constexpr std::uint16_t kDataOffset = 5;
constexpr std::uint8_t kMasterRegister = 0x22;
constexpr std::uint8_t kCdRegister = 0x28;
// Both levels at 15 of 15: the drive's sound passes unchanged until the user lowers a
// level, and the sound server's own volume stays the main control.
constexpr std::uint8_t kPowerOnLevels = 0xFF;
constexpr int kTopLevel = 15;
constexpr double kDecibelsPerStep = 4.0;

}  // namespace

MixerChip::MixerChip(std::uint16_t basePort) : base_(basePort) {
    registers_[kMasterRegister] = kPowerOnLevels;
    registers_[kCdRegister] = kPowerOnLevels;
}

void MixerChip::attach(Machine& machine) {
    machine.attachPorts(static_cast<std::uint16_t>(base_ + kIndexOffset), 2, this);
}

std::uint8_t MixerChip::reg(std::uint8_t index) const {
    return registers_[index].load(std::memory_order_relaxed);
}

void MixerChip::setReg(std::uint8_t index, std::uint8_t value) {
    registers_[index].store(value, std::memory_order_relaxed);
}

VolumeRegisters MixerChip::volume() const {
    return {reg(kMasterRegister), reg(kCdRegister)};
}

std::uint8_t MixerChip::readPort(std::uint16_t port) {
    if (port == base_ + kDataOffset) return reg(index_);
    return index_;
}

void MixerChip::writePort(std::uint16_t port, std::uint8_t value) {
    if (port == base_ + kIndexOffset) {
        index_ = value;
    } else if (port == base_ + kDataOffset) {
        setReg(index_, value);
    }
}

double MixerChip::gain(int level) {
    level = std::clamp(level, 0, kTopLevel);
    if (level == 0) return 0.0;
    const double decibels = -kDecibelsPerStep * (kTopLevel - level);
    return std::pow(10.0, decibels / 20.0);
}

std::optional<std::uint16_t> blasterPort(std::string_view blaster) {
    const int basePort = blasterBasePort(blaster);
    if (basePort == 0) return std::nullopt;
    return basePortAddress(basePort);
}

}  // namespace tondel::platform
