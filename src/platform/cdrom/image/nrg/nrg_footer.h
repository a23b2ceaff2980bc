// The footer of a Nero (NRG) image, checked before libcdio reads it. An NRG holds the disc's
// sectors, then chunks that describe its tracks ("ETNF", "CUEX", "DAOX", ... ending in
// "END!"), then a footer that gives the chunks' offset: "NERO" and a 32-bit offset in the
// last 8 bytes, or "NER5" and a 64-bit offset in the last 12 (numbers big-endian).
// libcdio's reader trusts these chunks (its checks only log), so a damaged footer would
// have it read outside its buffers: every length it relies on is checked here first.
#pragma once

#include "platform/internal.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/cdrom/image/wave_file.h"

namespace tondel::platform {

// Whether libcdio's CD-Text reader takes the packs of a CD-Text chunk ("CDTX"): libcdio 2.1
// frees its CD-Text twice when it does not, so such a chunk is refused before it opens.
using CdTextCheck = std::function<bool(std::span<const std::uint8_t> packs)>;

// What the footer says that libcdio does not pass on: for a disc-at-once image, the control
// nibble of each track's INDEX 01 entry in its CUEX chunk, in track order (bit 0x1 is
// pre-emphasis); empty for a track-at-once image, whose chunks carry none.
struct NrgFooterFacts {
    std::vector<std::uint8_t> controls;
};

// "" when libcdio can safely read the footer of a file of `fileBytes` bytes; otherwise what
// is wrong with it, in a few words ("not an NRG image ...", "its footer is cut short ...").
// `facts`, when given, receives what the footer says beside.
std::string checkNrgFooter(const ReadAt& readAt, std::uint64_t fileBytes,
                           const CdTextCheck& cdTextReadable, NrgFooterFacts* facts = nullptr);

}  // namespace tondel::platform
