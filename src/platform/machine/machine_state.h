// The emulated PC behind the machine services: conventional memory, the interrupt handlers
// and the I/O port bus with the devices registered on it. One machine is installed at a time.
#pragma once

#include "platform/internal.h"

#include <array>
#include <cstdint>
#include <map>

#include "platform/machine/machine.h"

namespace tondel::platform {

// 64 KiB of conventional memory (one segment's worth is plenty for request blocks). A far
// address resolves to segment * 16 + offset; bytes outside the arena read as 0 and writes
// there are dropped, whatever address a request names.
class ConventionalMemory {
  public:
    static constexpr std::size_t kSize = 0x10000;
    static constexpr std::uint16_t kProgramSegment = 0x0800;  // linear 8000h

    std::uint8_t read(std::uint32_t linear) const { return linear < kSize ? bytes_[linear] : 0; }
    void write(std::uint32_t linear, std::uint8_t value) {
        if (linear < kSize) bytes_[linear] = value;
    }
    static std::uint32_t linear(FarAddress address) {
        return static_cast<std::uint32_t>(address.segment) * 16u + address.offset;
    }
    std::uint16_t readWord(std::uint32_t linear) const {
        return static_cast<std::uint16_t>(read(linear) | (read(linear + 1) << 8));
    }
    void writeWord(std::uint32_t linear, std::uint16_t value) {
        write(linear, static_cast<std::uint8_t>(value & 0xFF));
        write(linear + 1, static_cast<std::uint8_t>(value >> 8));
    }
    // The whole arena, for comparing it with a copy in one go.
    const std::array<std::uint8_t, kSize>& bytes() const { return bytes_; }

  private:
    std::array<std::uint8_t, kSize> bytes_{};
};

class Machine;

// A driver reached through a software interrupt.
class InterruptHandler {
  public:
    virtual ~InterruptHandler() = default;
    virtual void interrupt(RegisterBlock& registers, Machine& machine) = 0;
};

// A device on the port bus: reads and writes of the ports it registered.
class PortDevice {
  public:
    virtual ~PortDevice() = default;
    virtual std::uint8_t readPort(std::uint16_t port) = 0;
    virtual void writePort(std::uint16_t port, std::uint8_t value) = 0;
};

class Machine {
  public:
    ConventionalMemory memory;

    // Handlers and devices are owned elsewhere and must outlive their registration.
    void setInterrupt(int number, InterruptHandler* handler);
    InterruptHandler* interruptHandler(int number) const;
    void attachPorts(std::uint16_t first, std::uint16_t count, PortDevice* device);
    void detachPorts(PortDevice* device);

    void raise(int number, RegisterBlock& registers);
    // A port with no device reads FFh and ignores writes.
    std::uint8_t in(std::uint16_t port);
    void out(std::uint16_t port, std::uint8_t value);

  private:
    std::map<int, InterruptHandler*> interrupts_;
    std::map<std::uint16_t, PortDevice*> ports_;
};

// The installed machine, used by CallInterrupt, the memory and port services.
Machine& machine();
void installMachine(Machine* machine);

}  // namespace tondel::platform
