// The emulated machine: interrupt dispatch, conventional memory access and the port bus,
// and the machine services the program calls on top of them.
#include "platform/machine/machine_state.h"

#include <stdexcept>

namespace tondel {
namespace platform {
namespace {
// Routes software interrupts by number and port accesses by port to whatever is registered for
// them, and offers the program free functions that act on the one installed machine. Those
// functions reach it through machine(), which throws while this pointer is null, so installMachine
// has to come before them. The maps and this pointer only borrow what they point to.
Machine* installed = nullptr;
}

void Machine::setInterrupt(int number, InterruptHandler* handler) {
    // Erasing keeps null out of the map, so a number that is found has a real handler.
    if (handler == nullptr) {
        interrupts_.erase(number);
    } else {
        interrupts_[number] = handler;
    }
}

InterruptHandler* Machine::interruptHandler(int number) const {
    const auto found = interrupts_.find(number);
    return found == interrupts_.end() ? nullptr : found->second;
}

void Machine::attachPorts(std::uint16_t first, std::uint16_t count, PortDevice* device) {
    // The counter is wider than a port so that it can pass FFFFh and end the loop: first FFFEh
    // with count 4 registers FFFEh and FFFFh only. A port already taken goes to the new device.
    for (std::uint32_t port = first;
         port < static_cast<std::uint32_t>(first) + count && port <= 0xFFFF; ++port) {
        ports_[static_cast<std::uint16_t>(port)] = device;
    }
}

void Machine::detachPorts(PortDevice* device) {
    // Goes by device, not by range: all its ports go at once, but one since taken over by another
    // device stays.
    std::erase_if(ports_, [device](const auto& entry) { return entry.second == device; });
}

void Machine::raise(int number, RegisterBlock& registers) {
    if (InterruptHandler* handler = interruptHandler(number)) handler->interrupt(registers, *this);
}

std::uint8_t Machine::in(std::uint16_t port) {
    const auto found = ports_.find(port);
    return found == ports_.end() ? 0xFF : found->second->readPort(port);
}

void Machine::out(std::uint16_t port, std::uint8_t value) {
    const auto found = ports_.find(port);
    if (found != ports_.end()) found->second->writePort(port, value);
}

Machine& machine() {
    // A service called with no machine is a fault of the program, reported as such.
    if (installed == nullptr) throw std::logic_error("no machine is installed");
    return *installed;
}
void installMachine(Machine* machine) {
    // Null uninstalls; the machine itself is not deleted.
    installed = machine;
}

}  // namespace platform

void CallInterrupt(int number, RegisterBlock& registers) {
    platform::machine().raise(number, registers);
}

FarAddress PROGRAMBUF() {
    return FarAddress{platform::ConventionalMemory::kProgramSegment, 0};
}

void POKEBYTES(FarAddress address, std::span<const std::uint8_t> bytes) {
    auto& memory = platform::machine().memory;
    // The address is made linear once, so a long copy runs on past the segment's end instead of
    // wrapping to offset 0. From 0000:FFFF the second byte falls on 10000h, outside the arena, and
    // is dropped.
    const std::uint32_t base = platform::ConventionalMemory::linear(address);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        memory.write(base + static_cast<std::uint32_t>(i), bytes[i]);
    }
}

void PEEKBYTES(FarAddress address, std::span<std::uint8_t> bytes) {
    const auto& memory = platform::machine().memory;
    const std::uint32_t base = platform::ConventionalMemory::linear(address);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Every byte of the span is overwritten, with 0 where the address lies outside the arena.
        bytes[i] = memory.read(base + static_cast<std::uint32_t>(i));
    }
}

int FT_INP(long port) {
    // Tested before the cast, which would turn 10000h into port 0. The 0 returned here differs
    // from the FFh of a valid port with no device.
    if (port < 0 || port > 0xFFFF) return 0;
    return platform::machine().in(static_cast<std::uint16_t>(port));
}

bool FT_OUTP(long port, long value) {
    // True means that both numbers were in range, not that a device took the byte.
    if (port < 0 || port > 0xFFFF || value < 0 || value > 255) return false;
    platform::machine().out(static_cast<std::uint16_t>(port), static_cast<std::uint8_t>(value));
    return true;
}

}  // namespace tondel
