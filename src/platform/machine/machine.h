// The machine services the program calls: software interrupts with a register block, its
// transfer area in conventional memory (addressed by segment:offset), and port byte access.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tondel {

// The ten 16-bit registers loaded before a software interrupt and stored back after it.
struct RegisterBlock {
    std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, bp = 0, ds = 0, es = 0, flags = 0;
};

// Raises software interrupt `number`; an interrupt with no handler leaves the block as it is.
void CallInterrupt(int number, RegisterBlock& registers);

struct FarAddress {
    std::uint16_t segment = 0;
    std::uint16_t offset = 0;
};

// The program's own transfer area in conventional memory, where it builds request blocks.
// It is kProgramAreaSize bytes long.
inline constexpr std::size_t kProgramAreaSize = 256;
FarAddress PROGRAMBUF();
// Copies bytes into and out of conventional memory.
void POKEBYTES(FarAddress address, std::span<const std::uint8_t> bytes);
void PEEKBYTES(FarAddress address, std::span<std::uint8_t> bytes);

// Port byte access: FT_INP reads a byte (0 for a port outside 0..FFFFh); FT_OUTP writes one
// and returns false, writing nothing, unless the port is within 0..FFFFh and the value 0..255.
int FT_INP(long port);
bool FT_OUTP(long port, long value);

}  // namespace tondel
