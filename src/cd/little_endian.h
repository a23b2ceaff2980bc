// Little-endian words and double words in the bytes of request headers and control blocks,
// the byte order of the MSCDEX device request format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tondel {

inline std::uint16_t wordAt(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

inline std::uint32_t dwordAt(std::span<const std::uint8_t> bytes, std::size_t at) {
    return wordAt(bytes, at) | static_cast<std::uint32_t>(wordAt(bytes, at + 2)) << 16;
}

inline void putWord(std::span<std::uint8_t> bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

inline void putDword(std::span<std::uint8_t> bytes, std::size_t at, std::uint32_t value) {
    putWord(bytes, at, static_cast<std::uint16_t>(value & 0xFFFF));
    putWord(bytes, at + 2, static_cast<std::uint16_t>(value >> 16));
}

}  // namespace tondel
