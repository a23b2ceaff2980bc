// CD-Text packs read into a block's strings and packed again.
#include "platform/cdrom/hardware/cd_text_packs.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace tondel::platform {
namespace {

constexpr std::size_t kPackBytes = 18;
constexpr std::size_t kTextBytes = 12;
constexpr int kFirstTextType = 0x80;
constexpr int kLastTextType = 0x85;
constexpr int kSizeType = 0x8F;
constexpr int kLastTrack = 99;

int blockOf(const std::uint8_t* pack) {
    return pack[3] >> 4 & 0x07;
}

// CRC-16 of a pack's first 16 bytes (polynomial x^16 + x^12 + x^5 + 1, from 0), inverted.
std::uint16_t packCrc(const std::uint8_t* pack) {
    std::uint16_t crc = 0;
    for (std::size_t i = 0; i < 16; ++i) {
        crc ^= static_cast<std::uint16_t>(pack[i] << 8);
        for (int bit = 0; bit < 8; ++bit) {
            crc = static_cast<std::uint16_t>((crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021 : crc << 1);
        }
    }
    return static_cast<std::uint16_t>(~crc);
}

void sealPack(std::uint8_t* pack) {
    const std::uint16_t crc = packCrc(pack);
    pack[16] = static_cast<std::uint8_t>(crc >> 8);
    pack[17] = static_cast<std::uint8_t>(crc & 0xFF);
}

// A pack damaged on the disc or on the way is passed over, as libcdio passes it over.
bool sound(const std::uint8_t* pack) {
    return packCrc(pack) == (pack[16] << 8 | pack[17]);
}

// One type's text, its packs' 12 bytes one after another, from the pack holding `track`'s
// first character at `position`.
struct TypeText {
    std::string bytes;
    int track = 0;
    int position = 0;
};

// Where the string starting at `at` ends: the next NUL, or pair of NULs at a character
// boundary in a double-byte block; npos when it does not end.
std::size_t stringEnd(const std::string& bytes, std::size_t at, bool doubleByte) {
    if (!doubleByte) return bytes.find('\0', at);
    for (std::size_t i = at; i + 1 < bytes.size(); i += 2) {
        if (bytes[i] == '\0' && bytes[i + 1] == '\0') return i;
    }
    return std::string::npos;
}

void splitStrings(int type, const TypeText& text, TextBlock& block) {
    const std::size_t width = block.doubleByte ? 2 : 1;
    std::size_t at = 0;
    int track = text.track;
    if (text.position != 0) {  // the track's string began in a pack that is not here
        at = stringEnd(text.bytes, 0, block.doubleByte);
        if (at == std::string::npos) return;
        at += width;
        track = track == 0 ? block.firstTrack : track + 1;
    }
    const std::string tab(width, '\t');
    std::string previous;
    // After the album's string come the disc's tracks from its first.
    for (; track <= kLastTrack && at < text.bytes.size();
         track = track == 0 ? block.firstTrack : track + 1) {
        const std::size_t end = stringEnd(text.bytes, at, block.doubleByte);
        if (end == std::string::npos) return;
        std::string value = text.bytes.substr(at, end - at);
        if (value == tab) value = previous;
        if (!value.empty()) block.fields[{type, track}] = value;
        previous = value;
        at = end + width;
    }
}

void readSizeInformation(const std::array<std::uint8_t, 36>& info, int block, TextBlock& out) {
    out.charset = info[0];
    out.doubleByte = out.doubleByte || info[0] >= kMsJisCode;
    if (info[1] >= 1 && info[1] <= kLastTrack && info[2] >= info[1] && info[2] <= kLastTrack) {
        out.firstTrack = info[1];
        out.lastTrack = info[2];
    }
    out.language = info[28 + static_cast<std::size_t>(block)];
}

struct PackWriter {
    std::vector<std::uint8_t>& out;
    int sequence = 0;

    void add(int type, int track, int flags, const std::uint8_t* body) {
        std::array<std::uint8_t, kPackBytes> pack{
            static_cast<std::uint8_t>(type), static_cast<std::uint8_t>(track),
            static_cast<std::uint8_t>(sequence++), static_cast<std::uint8_t>(flags)};
        std::copy_n(body, kTextBytes, pack.begin() + 4);
        sealPack(pack.data());
        out.insert(out.end(), pack.begin(), pack.end());
    }
};

// One type's strings for the album and each track, cut into packs; how many were made.
int packType(PackWriter& writer, const TextBlock& block, int type) {
    const std::size_t width = block.doubleByte ? 2 : 1;
    std::string stream;
    std::vector<std::pair<std::size_t, int>> starts;  // where each track's string begins
    // Tracks before the first are held by blanks too: the packs then count from track 1.
    for (int track = 0; track <= block.lastTrack; ++track) {
        starts.emplace_back(stream.size(), track);
        const auto found = block.fields.find({type, track});
        stream += found == block.fields.end() ? std::string(width, ' ') : found->second;
        stream += std::string(width, '\0');
    }
    int packs = 0;
    std::size_t s = 0;
    for (std::size_t at = 0; at < stream.size(); at += kTextBytes, ++packs) {
        while (s + 1 < starts.size() && starts[s + 1].first <= at) ++s;
        const auto position =
            static_cast<int>(std::min<std::size_t>((at - starts[s].first) / width, 15));
        std::array<std::uint8_t, kTextBytes> body{};
        for (std::size_t i = 0; i < kTextBytes && at + i < stream.size(); ++i) {
            body[i] = static_cast<std::uint8_t>(stream[at + i]);
        }
        writer.add(type, starts[s].second, (block.doubleByte ? 0x80 : 0) | position, body.data());
    }
    return packs;
}

}  // namespace

std::optional<TextBlock> readTextBlock(std::span<const std::uint8_t> packs, int block) {
    TextBlock out;
    std::map<int, TypeText> texts;
    std::array<std::uint8_t, 36> info{};
    bool any = false;
    bool sized = false;
    for (std::size_t at = 0; at + kPackBytes <= packs.size(); at += kPackBytes) {
        const std::uint8_t* pack = packs.data() + at;
        if (blockOf(pack) != block || !sound(pack)) continue;
        any = true;
        const int type = pack[0];
        if (type == kSizeType && pack[1] < 3) {
            std::copy_n(pack + 4, kTextBytes,
                        info.begin() + static_cast<std::ptrdiff_t>(kTextBytes * pack[1]));
            sized = true;
        } else if (type >= kFirstTextType && type <= kLastTextType) {
            if (texts.count(type) == 0) texts[type] = {"", pack[1], pack[3] & 0x0F};
            texts[type].bytes.append(reinterpret_cast<const char*>(pack + 4), kTextBytes);
            out.doubleByte = out.doubleByte || (pack[3] & 0x80) != 0;
        }
    }
    if (!any) return std::nullopt;
    if (sized) readSizeInformation(info, block, out);
    for (const auto& [type, text] : texts) splitStrings(type, text, out);
    if (!sized) {
        for (const auto& field : out.fields) {
            if (field.first.second > 0) out.lastTrack = std::max(out.lastTrack, field.first.second);
        }
    }
    return out;
}

std::vector<std::uint8_t> packedAlone(const TextBlock& block) {
    std::vector<std::uint8_t> out;
    PackWriter writer{out};
    std::array<std::uint8_t, 36> info{};
    for (int type = kFirstTextType; type <= kLastTextType; ++type) {
        const bool used = std::ranges::any_of(
            block.fields, [type](const auto& field) { return field.first.first == type; });
        if (used)
            info[4 + static_cast<std::size_t>(type - kFirstTextType)] =
                static_cast<std::uint8_t>(packType(writer, block, type));
    }
    info[0] = block.charset == kAsciiCode ? kIso8859Code : block.charset;
    info[1] = 1;
    info[2] = static_cast<std::uint8_t>(block.lastTrack);
    info[4 + kSizeType - kFirstTextType] = 3;
    info[20] = static_cast<std::uint8_t>(writer.sequence + 2);  // block 0's last pack
    info[28] = block.language;
    for (std::size_t i = 0; i < 3; ++i) {
        writer.add(kSizeType, static_cast<int>(i), 0, info.data() + kTextBytes * i);
    }
    return out;
}

}  // namespace tondel::platform
