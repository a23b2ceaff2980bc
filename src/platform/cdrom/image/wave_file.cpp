// Walking a WAVE file's RIFF chunks: "RIFF" size "WAVE", then chunks of a four-letter id,
// a 32-bit little-endian size and that many bytes, padded to an even length. The format is
// PCM (tag 1, or WAVE_FORMAT_EXTENSIBLE whose sub-format is PCM).
#include "platform/cdrom/image/wave_file.h"

#include <array>
#include <optional>
#include <string_view>

namespace tondel::platform {
namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
constexpr std::size_t kChunkHeader = 8;
constexpr std::size_t kFormatBytes = 40;  // the extensible format's length; PCM needs 16

// The top byte is widened to unsigned before its shift, since a promoted int shifted by 24 could
// run into the sign bit. The bytes 44 AC 00 00 give 44100.
std::uint32_t le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16) |
           static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint16_t le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// Compares exactly four bytes, as a chunk id has no terminator; a shorter id never matches, hence
// the trailing space in "fmt ".
bool isId(const std::uint8_t* p, std::string_view id) {
    return std::string_view(reinterpret_cast<const char*>(p), 4) == id;
}

struct Format {
    std::uint16_t tag = 0;
    std::uint16_t channels = 0;
    std::uint32_t rate = 0;
    std::uint16_t bits = 0;
    std::uint16_t blockAlign = 0;
};

// Needs at least 16 bytes, which walkWave makes sure of before it calls. Bytes 8 to 11 are passed
// over.
Format readFormat(std::span<const std::uint8_t> bytes) {
    Format format;
    format.tag = le16(&bytes[0]);
    format.channels = le16(&bytes[2]);
    format.rate = le32(&bytes[4]);
    format.blockAlign = le16(&bytes[12]);
    format.bits = le16(&bytes[14]);
    // WAVE_FORMAT_EXTENSIBLE: the sub-format GUID begins with the real tag.
    if (format.tag == kFormatExtensible && bytes.size() >= kFormatBytes) {
        // An extensible chunk shorter than 40 bytes skips this and keeps the tag 0xFFFE, so
        // isCdAudio refuses it.
        format.tag = le16(&bytes[24]);
    }
    return format;
}

std::string describe(const Format& format) {
    return std::to_string(format.rate) + " Hz, " + std::to_string(format.bits) + "-bit, " +
           std::to_string(format.channels) + (format.channels == 1 ? " channel" : " channels") +
           (format.tag == kFormatPcm ? "" : ", format " + std::to_string(format.tag));
}

// A block is one sample for both channels: 2 channels of 2 bytes make 4.
bool isCdAudio(const Format& format) {
    return format.tag == kFormatPcm && format.channels == 2 && format.rate == 44100 &&
           format.bits == 16 && format.blockAlign == 4;
}

CueFileProbe refused(const std::string& name, const std::string& why) {
    return Failure{name + ": " + why};
}

}  // namespace

CueFileProbe walkWave(const ReadAt& readAt, std::uint64_t fileBytes, const std::string& name) {
    std::array<std::uint8_t, 12> riff{};
    if (readAt(0, riff) != riff.size() || !isId(&riff[0], "RIFF") || !isId(&riff[8], "WAVE")) {
        return refused(name, "not a RIFF WAVE file");
    }
    std::optional<Format> format;
    std::uint64_t at = riff.size();
    // Fewer than 8 bytes left cannot hold a chunk header, so the walk ends there without a data
    // chunk.
    while (at + kChunkHeader <= fileBytes) {
        std::array<std::uint8_t, kChunkHeader> header{};
        if (readAt(at, header) != header.size()) break;
        const std::uint64_t size = le32(&header[4]);
        const std::uint64_t body = at + kChunkHeader;
        if (isId(&header[0], "fmt ")) {
            std::array<std::uint8_t, kFormatBytes> bytes{};
            // A 16-byte chunk is read whole and a longer one only up to 40 bytes; the step to the
            // next chunk still uses the full size.
            const std::size_t wanted =
                static_cast<std::size_t>(std::min<std::uint64_t>(size, kFormatBytes));
            if (size < 16 || readAt(body, std::span(bytes).first(wanted)) != wanted) {
                return refused(name, "its fmt chunk is cut short");
            }
            format = readFormat(std::span(bytes).first(wanted));
        } else if (isId(&header[0], "data")) {
            if (!format) return refused(name, "its data chunk comes before any fmt chunk");
            if (!isCdAudio(*format)) {
                return refused(
                    name, describe(*format) + "; a CD holds 44100 Hz, 16-bit, 2 channels, PCM");
            }
            // The loop's condition keeps body within fileBytes, so the subtraction cannot wrap.
            // With body 44 in a file of 1000 bytes, a claimed 2000 becomes 956.
            return CueFileExtent{body, std::min(size, fileBytes - body)};
        }
        // An odd size is followed by a pad byte: a 5-byte chunk at 12 has its body at 20 and the
        // next header at 26. The sum is 64-bit, so a size near the 32-bit limit moves on instead
        // of wrapping back.
        at = body + size + (size & 1);
    }
    return refused(name, "no data chunk");
}

}  // namespace tondel::platform
