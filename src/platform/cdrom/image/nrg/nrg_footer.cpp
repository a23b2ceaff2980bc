// The NRG footer walked chunk by chunk, with each chunk's length checked against what
// libcdio reads of it: whole entries, the entries a track list needs, one track list, at
// most 99 tracks, CD-Text libcdio can read, and an "END!" chunk before the footer itself.
#include "platform/cdrom/image/nrg/nrg_footer.h"

#include <array>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace tondel::platform {
namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::uint64_t kChunkBytesMax = 4096;  // libcdio reads no larger footer
constexpr std::size_t kChunkHeaderBytes = 8;
constexpr int kTracksMax = 99;
constexpr std::size_t kDaoHeaderBytes = 22;  // size, catalog number, TOC type, first, last

std::uint64_t bigEndian(Bytes bytes) {
    std::uint64_t value = 0;
    for (const std::uint8_t byte : bytes) value = value << 8 | byte;
    return value;
}

std::uint32_t be32(Bytes bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bigEndian(bytes.subspan(at, 4)));
}

// What has been seen so far: the tracks of the track list, if one came.
struct Walk {
    const CdTextCheck& cdTextReadable;
    bool tracksListed = false;
    int tracks = 0;
    std::vector<std::uint8_t> controls;  // from a CUEX chunk
};

// The sector size libcdio gives an ETNF track mode; 0 for a mode it refuses.
std::uint32_t etnfBlockBytes(std::uint32_t mode) {
    switch (mode) {
        case 0:
        case 2: return 2048;
        case 3:
        case 6:
        case 0x20: return 2336;
        case 7: return 2352;
        default: return 0;
    }
}

std::string listTracks(Walk& walk, std::string_view id, std::size_t tracks) {
    if (walk.tracksListed) return "it holds more than one track list (" + std::string(id) + ")";
    if (tracks == 0) return "its " + std::string(id) + " chunk lists no track";
    if (tracks > kTracksMax) return "more than 99 tracks";
    walk.tracksListed = true;
    walk.tracks = static_cast<int>(tracks);
    return "";
}

// Track at once, 32-bit: offset, length, mode, first sector; libcdio insists that a
// track's offset is its first sector times its sector size.
std::string checkEtnf(Bytes data, Walk& walk) {
    constexpr std::size_t kEntry = 20;
    if (data.size() % kEntry != 0) return "its ETNF chunk is not whole entries";
    for (std::size_t at = 0; at < data.size(); at += kEntry) {
        const std::uint64_t offset = be32(data, at);
        const std::uint32_t length = be32(data, at + 4);
        const std::uint32_t mode = be32(data, at + 8);
        const std::uint64_t first = be32(data, at + 12);
        const std::uint32_t block = etnfBlockBytes(mode);
        const std::string track = "ETNF track " + std::to_string(at / kEntry + 1);
        if (block == 0) return track + " has the unknown mode " + std::to_string(mode);
        if (length % block != 0 || first * block != offset) {
            return track + " does not lie on whole sectors of " + std::to_string(block) + " bytes";
        }
    }
    return listTracks(walk, "ETNF", data.size() / kEntry);
}

// Track at once, 64-bit: the same entries with wider offsets and lengths.
std::string checkEtn2(Bytes data, Walk& walk) {
    constexpr std::size_t kEntry = 32;
    if (data.size() % kEntry != 0) return "its ETN2 chunk is not whole entries";
    for (std::size_t at = 0; at < data.size(); at += kEntry) {
        const std::uint32_t mode = be32(data, at + 16);
        if (mode != 0 && mode != 2 && mode != 3 && mode != 7) {
            return "ETN2 track " + std::to_string(at / kEntry + 1) + " has the unknown mode " +
                   std::to_string(mode);
        }
    }
    return listTracks(walk, "ETN2", data.size() / kEntry);
}

// Disc at once: the lead-in's entry at sector -150, then for each track its INDEX 01
// entry paired with the next track's INDEX 00 (the lead-out's, for the last).
std::string checkCuex(Bytes data, Walk& walk) {
    constexpr std::size_t kEntry = 8;
    if (data.size() % kEntry != 0) return "its CUEX chunk is not whole entries";
    const std::size_t entries = data.size() / kEntry;
    if (entries < 4 || entries % 2 != 0) return "its CUEX chunk lists no whole tracks";
    if (static_cast<std::int32_t>(be32(data, 4)) != -150) {
        return "its CUEX chunk does not begin at the lead-in";
    }
    for (std::size_t entry = 2; entry < entries; entry += 2) {
        const Bytes start = data.subspan(entry * kEntry, kEntry);
        const Bytes next = data.subspan((entry + 1) * kEntry, kEntry);
        if (start[1] == next[1] || start[2] >> 4 > 1) {
            return "its CUEX chunk is out of order at entry " + std::to_string(entry + 1);
        }
        walk.controls.push_back(static_cast<std::uint8_t>(start[0] >> 4));
    }
    return listTracks(walk, "CUEX", (entries - 2) / 2);
}

// The disc-at-once details: a header, then one entry per listed track.
std::string checkDao(Bytes data, const Walk& walk, std::size_t entryBytes, std::string_view id) {
    const std::size_t tracks = walk.tracks > 0 ? static_cast<std::size_t>(walk.tracks) : 1;
    if (data.size() < kDaoHeaderBytes + tracks * entryBytes) {
        return "its " + std::string(id) + " chunk is too short for its tracks";
    }
    return "";
}

// CD-Text: packs of 18 bytes, which libcdio's reader must take.
std::string checkCdText(Bytes data, const Walk& walk) {
    if (data.size() % 18 != 0) return "its CD-Text chunk is not whole packs";
    if (!walk.cdTextReadable(data)) return "its CD-Text chunk cannot be read";
    return "";
}

std::string checkChunk(std::string_view id, Bytes data, Walk& walk) {
    if (id == "ETNF") return checkEtnf(data, walk);
    if (id == "ETN2") return checkEtn2(data, walk);
    if (id == "CUEX") return checkCuex(data, walk);
    if (id == "DAOX") return checkDao(data, walk, 42, id);
    if (id == "DAOI") return checkDao(data, walk, 30, id);
    if (id == "CUES") return "its CUES chunk (an early disc-at-once layout) is not read";
    if (id == "CDTX") return checkCdText(data, walk);
    return "";  // SINF, MTYP and chunks libcdio does not know are passed over
}

std::string chunkName(Bytes id) {
    std::string name;
    for (const std::uint8_t c : id) name += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
    return name;
}

// The chunks from the footer's offset up to the footer itself.
std::string walkChunks(Bytes chunks, const CdTextCheck& cdTextReadable, NrgFooterFacts* facts) {
    Walk walk{cdTextReadable, false, 0, {}};
    std::size_t at = 0;
    while (at + kChunkHeaderBytes <= chunks.size()) {
        const std::string id = chunkName(chunks.subspan(at, 4));
        const std::uint64_t length = be32(chunks, at + 4);
        if (length > chunks.size() - at - kChunkHeaderBytes) {
            return "its footer is cut short: the " + id + " chunk runs past it";
        }
        if (id == "END!") {
            if (!walk.tracksListed) return "its footer lists no tracks";
            if (facts != nullptr) facts->controls = std::move(walk.controls);
            return "";
        }
        const Bytes data = chunks.subspan(at + kChunkHeaderBytes, static_cast<std::size_t>(length));
        if (std::string wrong = checkChunk(id, data, walk); !wrong.empty()) return wrong;
        at += kChunkHeaderBytes + static_cast<std::size_t>(length);
    }
    return "its footer is cut short: no END! chunk before the footer";
}

}  // namespace

std::string checkNrgFooter(const ReadAt& readAt, std::uint64_t fileBytes,
                           const CdTextCheck& cdTextReadable, NrgFooterFacts* facts) {
    const std::string notNrg = "not an NRG image (it ends in neither a NERO nor a NER5 footer)";
    std::array<std::uint8_t, 12> tail{};
    if (fileBytes < tail.size() || readAt(fileBytes - tail.size(), tail) != tail.size()) {
        return notNrg;
    }
    const Bytes last(tail);
    std::uint64_t footerAt = 0;
    std::uint64_t chunksAt = 0;
    if (chunkName(last.subspan(0, 4)) == "NER5") {
        footerAt = fileBytes - 12;
        chunksAt = bigEndian(last.subspan(4, 8));
    } else if (chunkName(last.subspan(4, 4)) == "NERO") {
        footerAt = fileBytes - 8;
        chunksAt = be32(last, 8);
    } else {
        return notNrg;
    }
    if (chunksAt > footerAt) {
        return "its footer puts the chunks at byte " + std::to_string(chunksAt) +
               ", past the end of the file";
    }
    if (fileBytes - chunksAt > kChunkBytesMax) {
        return "its chunks take " + std::to_string(fileBytes - chunksAt) +
               " bytes, more than an NRG footer holds";
    }
    std::vector<std::uint8_t> chunks(static_cast<std::size_t>(footerAt - chunksAt));
    if (readAt(chunksAt, chunks) != chunks.size()) return "its footer cannot be read";
    return walkChunks(chunks, cdTextReadable, facts);
}

}  // namespace tondel::platform
