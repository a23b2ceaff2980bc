// Fuzz target: a run of interrupt 2Fh calls with arbitrary registers, request headers and
// control blocks, answered by the CD extension over the virtual drive on a clock the input
// advances. A device request may change only its status word and the output bytes of its
// control block; the drive's position stays on the disc. Each call checks the bytes the
// extension can reach (its header and block); a shadow of the memory, kept up to date with
// the changes allowed, catches a stray write anywhere else at the end of the input.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/cdrom/extension/cd_extension.h"
#include "platform/cdrom/virtual/builtin_discs.h"
#include "platform/cdrom/virtual/virtual_drive.h"
#include "platform/machine/machine.h"

namespace {

using tondel::RegisterBlock;
using namespace tondel::platform;

constexpr std::size_t kHeaderBytes = 26;
constexpr std::size_t kBlockBytes = 11;
constexpr std::uint32_t kArena = ConventionalMemory::kSize;

class Input {
  public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool more() const { return at_ < size_; }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    // Low byte first; two statements, so that the order of the reads is fixed.
    std::uint16_t word() {
        const std::uint8_t low = byte();
        const std::uint8_t high = byte();
        return static_cast<std::uint16_t>(low | high << 8);
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// Linear addresses of N bytes from segment:offset, the offset wrapping in 16 bits.
template <std::size_t N>
std::array<std::uint32_t, N> span(std::uint16_t segment, std::uint16_t offset) {
    std::array<std::uint32_t, N> out{};
    for (std::size_t i = 0; i < N; ++i) out[i] = segment * 16u + ((offset + i) & 0xFFFFu);
    return out;
}

// The machine's memory and what it should hold: every byte the input wrote, and every
// change the extension was allowed to make.
struct Memory {
    Machine machine;
    std::array<std::uint8_t, kArena> shadow{};

    void clear() {
        machine.memory = ConventionalMemory{};
        shadow.fill(0);
    }
    void write(std::uint32_t linear, std::uint8_t value) {
        machine.memory.write(linear, value);
        if (linear < kArena) shadow[linear] = value;
    }
    // A byte the extension may have changed: abort unless it was allowed to, then keep it.
    void check(std::uint32_t linear, bool allowed) {
        if (linear >= kArena) return;
        const std::uint8_t now = machine.memory.read(linear);
        if (now != shadow[linear] && !allowed) std::abort();
        shadow[linear] = now;
    }
    void checkAll() const {
        if (std::memcmp(machine.memory.bytes().data(), shadow.data(), kArena) != 0) std::abort();
    }
};

std::uint16_t function(std::uint8_t selector, std::uint16_t raw) {
    switch (selector % 4) {
        case 0: return 0x1500;
        case 1: return 0x150B;
        case 2: return raw;
        default: return 0x1510;
    }
}

// The status word of a request to the extension's drive: done, and an error code only with
// the error bit, one of those the extension reports.
void checkStatus(const Memory& memory, std::uint32_t low, std::uint32_t high) {
    if (low >= kArena || high >= kArena) return;
    const auto word = static_cast<std::uint16_t>(memory.machine.memory.read(low) |
                                                 memory.machine.memory.read(high) << 8);
    const std::uint16_t code = word & 0x00FF;
    if ((word & 0x0100) == 0) std::abort();
    if ((word & 0x8000) != 0 && code != 0x02 && code != 0x03 && code != 0x0C) std::abort();
    if ((word & 0x8000) == 0 && code != 0) std::abort();
}

void oneCall(Input& in, Memory& memory, CdExtension& extension, std::int64_t& nowMs) {
    nowMs += in.byte() * 20;
    RegisterBlock r;
    const std::uint8_t selector = in.byte();
    r.ax = function(selector, in.word());
    r.cx = (in.byte() & 1) ? 4 : in.byte();
    // Mostly inside the arena, so that the bytes below are what the extension decodes.
    const std::uint16_t es = in.word();
    r.es = (es & 0x8000) ? es : es & 0x0FFF;
    r.bx = in.word();
    const auto header = span<kHeaderBytes>(r.es, r.bx);
    for (std::uint32_t linear : header) memory.write(linear, in.byte());
    const auto wordAt = [&](std::size_t i) {
        return static_cast<std::uint16_t>(memory.machine.memory.read(header[i]) |
                                          memory.machine.memory.read(header[i + 1]) << 8);
    };
    for (std::uint32_t linear : span<kBlockBytes>(wordAt(16), wordAt(14))) {
        memory.write(linear, in.byte());
    }
    // The block the extension decodes: a block laid over the header may have moved its
    // pointer.
    const auto block = span<kBlockBytes>(wordAt(16), wordAt(14));

    const RegisterBlock sent = r;
    extension.interrupt(r, memory.machine);

    const bool request = sent.ax == 0x1510;
    for (std::size_t i = 0; i < kHeaderBytes; ++i) {
        const bool output = request && (i == 3 || i == 4);
        bool inBlock = false;
        for (std::size_t j = 1; j < kBlockBytes; ++j) inBlock |= block[j] == header[i];
        memory.check(header[i], output || (request && inBlock));
    }
    for (std::size_t j = 0; j < kBlockBytes; ++j) {
        const bool status = block[j] == header[3] || block[j] == header[4];
        memory.check(block[j], request && (j > 0 || status));
    }
    if (request && sent.cx == 4) checkStatus(memory, header[3], header[4]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    std::int64_t nowMs = 0;
    const std::string_view disc = builtInDiscNames()[in.byte() % builtInDiscNames().size()];
    VirtualDrive drive([&nowMs] { return nowMs; }, builtInDisc(disc));
    CdExtension extension(&drive);
    static Memory* memory = new Memory;  // one arena for every input, cleared between them
    memory->clear();
    while (in.more()) {
        oneCall(in, *memory, extension, nowMs);
        const std::int64_t position = drive.positionFrames();
        if (drive.hasDisc() && (position < 0 || position > drive.disc()->leadOut)) std::abort();
    }
    memory->checkAll();
    return 0;
}
