/*
 * Reads a disc's text file into a DiscText and encodes that as CD-Text packs. loadDiscText feeds
 * the file line by line to applyLine, and the first bad line fails the whole file. Field lines go
 * to the block opened last, so a block line has to come before them. cdTextPacks works in two
 * passes, because the size packs of each block name the last pack of every block: the first pass
 * makes and counts the text packs, the second appends the size packs.
 */
#include "disc_text.h"

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "real.h"

namespace cdrom_double {

namespace {

// A pack is 4 header bytes, 12 bytes of text and 2 of CRC.
constexpr int packBytes = 18;
constexpr int textBytes = 12;
constexpr int sizePackType = 0x8F;

std::optional<std::string> readFile(const std::string& path) {
    const int fd = real().open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    real().close(fd);
    return text;
}

int fieldType(const std::string& name) {
    // The order is part of the encoding: the index is added to 0x80, so title is 0x80 and message
    // 0x85.
    static const char* const names[] = {"title",    "performer", "songwriter",
                                        "composer", "arranger",  "message"};
    for (int i = 0; i < 6; ++i) {
        if (name == names[i]) return 0x80 + i;
    }
    return 0;
}

int charsetCode(const std::string& name) {
    if (name == "iso8859-1") return 0x00;
    if (name == "ascii") return 0x01;
    if (name == "msjis") return 0x80;
    // Not 0, which is the code of iso8859-1.
    return -1;
}

// The value's bytes with every `\xNN` turned into its byte.
std::string unescaped(const std::string& value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        // An escape needs both its digits within the value; a cut-off one at the end is copied as
        // it stands.
        if (value.compare(i, 2, "\\x") == 0 && i + 4 <= value.size()) {
            out += static_cast<char>(std::strtol(value.substr(i + 2, 2).c_str(), nullptr, 16));
            // With the loop's own step this passes the four characters of the escape.
            i += 3;
        } else {
            out += value[i];
        }
    }
    return out;
}

bool number(const std::string& text, long low, long high, long& out) {
    char* end = nullptr;
    // Base 0 takes both "9" and "0x09". A leading zero means octal, so "08" stops at the 8 and is
    // refused.
    out = std::strtol(text.c_str(), &end, 0);
    return !text.empty() && *end == '\0' && out >= low && out <= high;
}

bool applyLine(const std::string& line, DiscText& text) {
    std::istringstream words(line);
    std::string verb;
    std::string arg;
    words >> verb >> arg;
    if (verb.empty() || verb[0] == '#') return true;
    long value = 0;
    if (verb == "catalog") {
        text.catalog = arg;
        return true;
    }
    if (verb == "isrc") {
        std::string code;
        words >> code;
        if (!number(arg, 1, 99, value)) return false;
        text.isrc[static_cast<int>(value)] = code;
        return true;
    }
    if (verb == "block") {
        std::string charset;
        words >> charset;
        // Eight blocks is the limit because the size information has eight slots each for last
        // pack numbers and languages.
        if (!number(arg, 0, 255, value) || charsetCode(charset) < 0 || text.blocks.size() == 8) {
            return false;
        }
        text.blocks.push_back(
            {static_cast<uint8_t>(value), static_cast<uint8_t>(charsetCode(charset)), {}});
        return true;
    }
    const int type = fieldType(verb);
    if (type == 0 || text.blocks.empty() || !number(arg, 0, 99, value)) return false;
    // The value is cut from the raw line, not read from the stream, so its spaces survive. In
    // "title 0 Album" the number is found at 6, start becomes 7, and the value begins at 8, after
    // one separator.
    const size_t start = line.find(arg, verb.size()) + arg.size();
    const std::string rest = start < line.size() ? line.substr(start + 1) : "";
    text.blocks.back().fields[{type, static_cast<int>(value)}] = unescaped(rest);
    return true;
}

// CRC-16 of CD-Text (polynomial x^16 + x^12 + x^5 + 1, start 0), stored inverted.
uint16_t packCrc(const uint8_t* data, int length) {
    uint16_t crc = 0;
    for (int i = 0; i < length; ++i) {
        crc ^= static_cast<uint16_t>(data[i] << 8);
        for (int bit = 0; bit < 8; ++bit) {
            // The top bit about to be shifted out stands for the x^16 term; when it is set, the
            // rest of the polynomial, 0x1021, is folded in.
            crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
        }
    }
    return static_cast<uint16_t>(~crc);
}

// Appends finished packs to a vector it only refers to, numbering them as it goes. Starting a
// second writer with the first one's sequence continues a block's numbering.
struct PackWriter {
    std::vector<uint8_t>& out;
    int block;
    int sequence = 0;

    void add(int type, int track, int flags, const uint8_t* body) {
        // The block number, 0 to 7, fills bits 4 to 6 of the fourth byte, between the double-byte
        // flag 0x80 and the four bits of character position.
        uint8_t pack[packBytes] = {static_cast<uint8_t>(type), static_cast<uint8_t>(track),
                                   static_cast<uint8_t>(sequence++),
                                   static_cast<uint8_t>(flags | block << 4)};
        for (int i = 0; i < textBytes; ++i) pack[4 + i] = body[i];
        // The CRC covers the header and the text, and is stored high byte first.
        const uint16_t crc = packCrc(pack, 16);
        pack[16] = static_cast<uint8_t>(crc >> 8);
        pack[17] = static_cast<uint8_t>(crc & 0xFF);
        out.insert(out.end(), pack, pack + packBytes);
    }
};

// One pack type's strings, tracks `first`..`last` after the album's, cut into packs; the
// count of packs made.
int addTextPacks(PackWriter& writer, const TextBlock& block, int type, int first, int last) {
    std::string stream;
    std::vector<std::pair<size_t, int>> starts;  // where each track's string begins
    const std::string terminator(block.doubleByte() ? 2 : 1, '\0');
    // The album's string, track 0, comes first and the loop then jumps to `first`: for tracks 5 to
    // 7 it visits 0, 5, 6, 7. A missing field still adds its terminator, so the strings stay
    // matched to their tracks.
    for (int track = 0; track <= last; track = track == 0 ? first : track + 1) {
        starts.emplace_back(stream.size(), track);
        const auto found = block.fields.find({type, track});
        stream += (found == block.fields.end() ? std::string() : found->second) + terminator;
    }
    const int perChar = block.doubleByte() ? 2 : 1;
    int packs = 0;
    for (size_t at = 0; at < stream.size(); at += textBytes, ++packs) {
        // The starts rise, so this ends on the string that holds the pack's first byte; the pack
        // is labelled with that string's track even if others begin further in.
        size_t s = 0;
        while (s + 1 < starts.size() && starts[s + 1].first <= at) ++s;
        // How many characters of the string went into earlier packs. The second pack of a
        // 20-letter single-byte album title starts at 12 and says 12; above 15 the value is capped
        // to fit its four bits.
        const int position = static_cast<int>((at - starts[s].first) / perChar);
        // Zeros pad the last pack when the stream ends inside it.
        uint8_t body[textBytes] = {};
        for (size_t i = 0; i < textBytes && at + i < stream.size(); ++i) {
            body[i] = static_cast<uint8_t>(stream[at + i]);
        }
        writer.add(type, starts[s].second, (block.doubleByte() ? 0x80 : 0) | std::min(position, 15),
                   body);
    }
    return packs;
}

}  // namespace

std::optional<DiscText> loadDiscText(const std::string& path) {
    const std::optional<std::string> whole = readFile(path);
    if (!whole) {
        std::fprintf(stderr, "cdrom double: cannot read disc text %s\n", path.c_str());
        return std::nullopt;
    }
    DiscText text;
    std::istringstream lines(*whole);
    std::string line;
    while (std::getline(lines, line)) {
        if (!applyLine(line, text)) {
            std::fprintf(stderr, "cdrom double: bad disc text line '%s'\n", line.c_str());
            return std::nullopt;
        }
    }
    return text;
}

std::vector<uint8_t> cdTextPacks(const DiscText& text, int first, int last) {
    // Each block's text packs first: the size information names every block's last pack.
    struct Made {
        std::vector<uint8_t> packs;
        uint8_t counts[16] = {};
        int sequence = 0;
    };
    std::vector<Made> made(text.blocks.size());
    // The 36 bytes spread over three size packs: character code, first and last track, a zero, 16
    // pack counts by type, then eight last pack numbers and eight languages. Slots of absent
    // blocks stay 0.
    uint8_t size[3 * textBytes] = {};
    for (size_t b = 0; b < text.blocks.size(); ++b) {
        const TextBlock& block = text.blocks[b];
        PackWriter writer{made[b].packs, static_cast<int>(b)};
        for (int type = 0x80; type <= 0x85; ++type) {
            const bool used = std::any_of(block.fields.begin(), block.fields.end(),
                                          [type](const auto& f) { return f.first.first == type; });
            if (used)
                made[b].counts[type - 0x80] =
                    static_cast<uint8_t>(addTextPacks(writer, block, type, first, last));
        }
        // The size packs count themselves, though they are only written in the second pass.
        made[b].counts[sizePackType - 0x80] = 3;
        made[b].sequence = writer.sequence;
        // Numbering starts at 0 and three size packs follow: after 5 text packs, 0 to 4, they are
        // 5 to 7, so the last is 5 + 2.
        size[20 + b] = static_cast<uint8_t>(writer.sequence + 2);
        size[28 + b] = block.language;
    }
    std::vector<uint8_t> out;
    for (size_t b = 0; b < text.blocks.size(); ++b) {
        // Bytes 0 to 19 are rewritten for each block; those from 20 on are the same for all of
        // them.
        size[0] = text.blocks[b].charset;
        size[1] = static_cast<uint8_t>(first);
        size[2] = static_cast<uint8_t>(last);
        for (int i = 0; i < 16; ++i) size[4 + i] = made[b].counts[i];
        PackWriter writer{made[b].packs, static_cast<int>(b), made[b].sequence};
        // In a size pack the track byte holds the pack's place among the three.
        for (int i = 0; i < 3; ++i) writer.add(sizePackType, i, 0, size + i * textBytes);
        out.insert(out.end(), made[b].packs.begin(), made[b].packs.end());
    }
    return out;
}

}  // namespace cdrom_double
