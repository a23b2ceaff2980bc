// The strings of one CD-Text block as its packs carry them (the Red Book's CD-Text format:
// an 18-byte pack holds a type, the track its first character belongs to, a sequence
// number, the block and a character position, 12 bytes of text and a CRC; each type's
// strings follow one another, ended by a NUL, two in a double-byte block; a lone tab
// repeats the previous track's; three size-information packs name the block's character
// code, its tracks and every block's language), and the same strings packed again as the
// only block of a disc. libcdio, which decodes them, gives a track's string to the next
// track whenever an earlier track's is empty and converts every block with the last
// block's character code, so it is handed one block at a time, empty strings held by
// blanks.
#pragma once

#include "platform/internal.h"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace tondel::platform {

inline constexpr std::uint8_t kIso8859Code = 0x00;
inline constexpr std::uint8_t kAsciiCode = 0x01;
inline constexpr std::uint8_t kMsJisCode = 0x80;

struct TextBlock {
    std::uint8_t charset = kIso8859Code;
    bool doubleByte = false;
    int firstTrack = 1;
    int lastTrack = 1;
    std::uint8_t language = 0;
    // (pack type 0x80-0x85, track) -> the string's bytes as stored; 0 is the album.
    std::map<std::pair<int, int>, std::string> fields;
};

// Block `block` (0-7) of `packs`, passing over a pack whose CRC is wrong; nullopt when no
// sound pack belongs to it.
std::optional<TextBlock> readTextBlock(std::span<const std::uint8_t> packs, int block);

// The block's strings packed as block 0 of a disc from track 1, an empty string (and each
// track before the first) held by one blank (two in a double-byte block) and an ASCII block marked
// ISO 8859-1, of which ASCII is part: a byte beyond ASCII, a common mastering slip, then still
// reads.
std::vector<std::uint8_t> packedAlone(const TextBlock& block);

}  // namespace tondel::platform
