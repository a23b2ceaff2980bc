// The sound card's mixer chip on the port bus: index port at base + 4, data port at
// base + 5; registers 22h (master) and 28h (CD) hold the left level in the high nibble and
// the right level in the low nibble. It only holds the levels: no sound output reads them yet.
#pragma once

#include "platform/internal.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/machine/machine_state.h"

namespace tondel::platform {

// The two registers that set the drive's volume, left level in the high nibble.
struct VolumeRegisters {
    std::uint8_t master = 0xFF;
    std::uint8_t cd = 0xFF;
};

// The registers are written by the program's thread and read by the audio thread, so each
// is an atomic byte.
class MixerChip : public PortDevice {
  public:
    explicit MixerChip(std::uint16_t basePort);
    void attach(Machine& machine);

    std::uint8_t readPort(std::uint16_t port) override;
    void writePort(std::uint16_t port, std::uint8_t value) override;

    std::uint8_t reg(std::uint8_t index) const;
    void setReg(std::uint8_t index, std::uint8_t value);
    // The master and CD registers; safe to call from any thread.
    VolumeRegisters volume() const;
    // Linear gain of a level: 0 mutes, each step is 4 dB, 15 is 0 dB.
    static double gain(int level);

  private:
    std::uint16_t base_;
    std::uint8_t index_ = 0;
    std::array<std::atomic<std::uint8_t>, 256> registers_{};
};

// The port address the BLASTER setting names (220h, 240h, 260h or 280h), if any; read the
// way the program reads it.
std::optional<std::uint16_t> blasterPort(std::string_view blaster);

}  // namespace tondel::platform
