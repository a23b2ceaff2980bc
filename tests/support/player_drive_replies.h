// A CD extension wrapper for player scenarios: it passes every interrupt 2Fh call to the
// real extension and then alters chosen replies of device requests, to show the player a
// drive that reports what the built-in discs never do (a lead-out track number, a failed
// position request, a disc whose tracks start above 1 or that ends early, a data track
// between audio tracks), and counts the IOCTL input requests by code. Request layout: the
// MSCDEX device request header (command at byte 2, status word at 3, transfer address at
// 14) and the IOCTL control blocks.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

#include "platform/machine/machine_state.h"

namespace tondel::testing {

class DriveReplies : public platform::InterruptHandler {
  public:
    static constexpr std::uint8_t kQChannel = 12;
    static constexpr std::uint8_t kDiskInfo = 10;
    static constexpr std::uint8_t kTrackInfo = 11;

    explicit DriveReplies(platform::InterruptHandler* real) : real_(real) {}

    // Q-channel replies carry this BCD track byte (0xAA: the lead-out area).
    std::optional<std::uint8_t> qTrack;
    // Q-channel replies carry this running time within the track, or on the disc (minute,
    // second, frame).
    std::optional<std::array<std::uint8_t, 3>> qTrackTime;
    std::optional<std::array<std::uint8_t, 3>> qDiscTime;
    // Q-channel requests fail with a "not ready" error.
    bool failQ = false;
    // Q-channel requests raise an internal error, as a fault inside the extension would.
    bool throwOnQ = false;
    // Audio Disk Info replies carry these lowest / highest tracks and this lead-out.
    std::optional<std::uint8_t> lowestTrack;
    std::optional<std::uint8_t> highestTrack;
    std::optional<std::uint32_t> leadOut;
    // Audio Track Info replies mark these tracks as data tracks.
    std::set<int> dataTracks;

    int requests(std::uint8_t ioctlCode) const {
        const auto found = counts_.find(ioctlCode);
        return found == counts_.end() ? 0 : found->second;
    }

    void interrupt(RegisterBlock& registers, platform::Machine& machine) override {
        const bool deviceRequest = registers.ax == 0x1510;
        const std::uint32_t header =
            platform::ConventionalMemory::linear({registers.es, registers.bx});
        if (real_ != nullptr) real_->interrupt(registers, machine);
        if (!deviceRequest || machine.memory.read(header + 2) != 3) return;
        platform::ConventionalMemory& memory = machine.memory;
        const std::uint32_t block = platform::ConventionalMemory::linear(
            {memory.readWord(header + 16), memory.readWord(header + 14)});
        const std::uint8_t code = memory.read(block);
        ++counts_[code];
        if (code == kQChannel) alterQChannel(memory, header, block);
        if (code == kDiskInfo) alterDiskInfo(memory, block);
        if (code == kTrackInfo && dataTracks.count(memory.read(block + 1)) != 0) {
            memory.write(block + 6, static_cast<std::uint8_t>(memory.read(block + 6) | 0x40));
        }
    }

  private:
    void alterQChannel(platform::ConventionalMemory& memory, std::uint32_t header,
                       std::uint32_t block) {
        if (throwOnQ) throw std::runtime_error("Q-channel request failed inside the extension");
        if (failQ) memory.writeWord(header + 3, 0x8102);  // error, done, drive not ready
        if (qTrack) memory.write(block + 2, *qTrack);
        for (std::uint32_t i = 0; i < 3; ++i) {
            if (qTrackTime) memory.write(block + 4 + i, (*qTrackTime)[i]);
            if (qDiscTime) memory.write(block + 8 + i, (*qDiscTime)[i]);
        }
    }
    void alterDiskInfo(platform::ConventionalMemory& memory, std::uint32_t block) {
        if (lowestTrack) memory.write(block + 1, *lowestTrack);
        if (highestTrack) memory.write(block + 2, *highestTrack);
        if (leadOut) {
            for (std::uint32_t i = 0; i < 4; ++i) {
                memory.write(block + 3 + i, static_cast<std::uint8_t>(*leadOut >> (8 * i)));
            }
        }
    }

    platform::InterruptHandler* real_;
    std::map<std::uint8_t, int> counts_;
};

}  // namespace tondel::testing
