// Fuzz target: a run of interrupt 2Fh calls with arbitrary registers, request headers and
// control blocks, answered by the CD extension over the virtual drive on a clock the input
// advances. A device request may change only its status word and the output bytes of its
// control block; the drive's position stays on the disc.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/cdrom/builtin_discs.h"
#include "platform/cdrom/cd_extension.h"
#include "platform/cdrom/virtual_drive.h"
#include "platform/machine/machine_state.h"

namespace {

using tondel::RegisterBlock;
using namespace tondel::platform;

constexpr std::size_t kHeaderBytes = 26;
constexpr std::size_t kBlockBytes = 11;

class Input {
  public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool more() const { return at_ < size_; }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::uint16_t word() { return static_cast<std::uint16_t>(byte() | byte() << 8); }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// Linear addresses of `count` bytes from segment:offset, the offset wrapping in 16 bits.
std::vector<std::uint32_t> span(std::uint16_t segment, std::uint16_t offset, std::size_t count) {
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < count; ++i) {
        out.push_back(segment * 16u + ((offset + i) & 0xFFFFu));
    }
    return out;
}

bool contains(const std::vector<std::uint32_t>& addresses, std::uint32_t linear) {
    for (std::uint32_t a : addresses) {
        if (a == linear) return true;
    }
    return false;
}

std::uint16_t function(std::uint8_t selector, std::uint16_t raw) {
    switch (selector % 4) {
        case 0: return 0x1500;
        case 1: return 0x150B;
        case 2: return raw;
        default: return 0x1510;
    }
}

void oneCall(Input& in, Machine& machine, CdExtension& extension, std::int64_t& nowMs) {
    nowMs += in.byte() * 20;
    RegisterBlock r;
    r.ax = function(in.byte(), in.word());
    r.cx = (in.byte() & 1) ? 4 : in.byte();
    // Mostly inside the arena, so that the bytes below are what the extension decodes.
    const std::uint16_t es = in.word();
    r.es = (es & 0x8000) ? es : es & 0x0FFF;
    r.bx = in.word();
    const std::vector<std::uint32_t> header = span(r.es, r.bx, kHeaderBytes);
    for (std::uint32_t linear : header) machine.memory.write(linear, in.byte());
    const auto wordAt = [&](std::size_t i) {
        return static_cast<std::uint16_t>(machine.memory.read(header[i]) |
                                          machine.memory.read(header[i + 1]) << 8);
    };
    const std::vector<std::uint32_t> block = span(wordAt(16), wordAt(14), kBlockBytes);
    for (std::uint32_t linear : block) machine.memory.write(linear, in.byte());

    std::vector<std::uint8_t> before(ConventionalMemory::kSize);
    for (std::uint32_t i = 0; i < before.size(); ++i) before[i] = machine.memory.read(i);
    const RegisterBlock sent = r;
    extension.interrupt(r, machine);

    for (std::uint32_t i = 0; i < before.size(); ++i) {
        if (machine.memory.read(i) == before[i]) continue;
        const bool status = sent.ax == 0x1510 && (i == header[3] || i == header[4]);
        const bool output = sent.ax == 0x1510 && contains(block, i) && i != block[0];
        if (!status && !output) std::abort();
    }
    if (sent.ax == 0x1510 && sent.cx == 4 && header[3] < ConventionalMemory::kSize &&
        header[4] < ConventionalMemory::kSize) {
        const auto word = static_cast<std::uint16_t>(machine.memory.read(header[3]) |
                                                     machine.memory.read(header[4]) << 8);
        const std::uint16_t code = word & 0x00FF;
        if ((word & 0x0100) == 0) std::abort();
        if ((word & 0x8000) != 0 && code != 0x02 && code != 0x03 && code != 0x0C) std::abort();
        if ((word & 0x8000) == 0 && code != 0) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    std::int64_t nowMs = 0;
    const std::string_view disc = builtInDiscNames()[in.byte() % builtInDiscNames().size()];
    VirtualDrive drive([&nowMs] { return nowMs; }, builtInDisc(disc));
    CdExtension extension(&drive);
    Machine machine;
    while (in.more()) {
        oneCall(in, machine, extension, nowMs);
        const std::int64_t position = drive.positionFrames();
        if (drive.hasDisc() && (position < 0 || position > drive.disc()->leadOut)) std::abort();
    }
    return 0;
}
