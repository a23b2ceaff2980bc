// Disc image files the tests write: a private folder, files of known samples (each 16-bit
// sample names its file and its place in it), WAVE headers, and CUE sheets.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tondel::testing {

class ImageFolder {
  public:
    ImageFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tondel-image-XXXXXX");
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
    }
    ~ImageFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ImageFolder(const ImageFolder&) = delete;
    ImageFolder& operator=(const ImageFolder&) = delete;

    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        std::ofstream out(*this / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        return *this / name;
    }
    std::string write(const std::string& name, const std::string& text) const {
        return write(name, std::vector<std::uint8_t>(text.begin(), text.end()));
    }

  private:
    std::filesystem::path path_;
};

// Stereo sample `frame` of the file numbered `file`, left side (right is its complement):
// every value differs from its neighbours and its two bytes differ, so a shifted, swapped
// or misplaced read shows.
inline std::uint16_t knownSample(int file, std::int64_t frame) {
    return static_cast<std::uint16_t>(file * 0x3001 + frame * 0x0101 + 0x1234 + (frame >> 8));
}

// `sectors` sectors of known samples, little-endian (BINARY) or big-endian (MOTOROLA).
inline std::vector<std::uint8_t> knownPcm(int file, std::int64_t sectors, bool bigEndian = false) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(sectors) * 2352);
    for (std::int64_t frame = 0; frame < sectors * 588; ++frame) {
        const std::uint16_t left = knownSample(file, frame);
        for (const std::uint16_t value : {left, static_cast<std::uint16_t>(~left)}) {
            const auto low = static_cast<std::uint8_t>(value & 0xFF);
            const auto high = static_cast<std::uint8_t>(value >> 8);
            bytes.push_back(bigEndian ? high : low);
            bytes.push_back(bigEndian ? low : high);
        }
    }
    return bytes;
}

inline void putLe(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

struct WaveFormat {
    std::uint16_t tag = 1;
    std::uint16_t channels = 2;
    std::uint32_t rate = 44100;
    std::uint16_t bits = 16;
};

// A WAVE file around `pcm`: RIFF header, fmt chunk, an odd-length LIST chunk (padded), then
// the data chunk.
inline std::vector<std::uint8_t> waveFile(const std::vector<std::uint8_t>& pcm,
                                          WaveFormat format = {}) {
    std::vector<std::uint8_t> out = {'R', 'I', 'F', 'F'};
    putLe(out, static_cast<std::uint32_t>(4 + 24 + 8 + 4 + 8 + pcm.size()), 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    putLe(out, 16, 4);
    putLe(out, format.tag, 2);
    putLe(out, format.channels, 2);
    putLe(out, format.rate, 4);
    const std::uint32_t align = format.channels * format.bits / 8u;
    putLe(out, format.rate * align, 4);
    putLe(out, align, 2);
    putLe(out, format.bits, 2);
    out.insert(out.end(), {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0});
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    putLe(out, static_cast<std::uint32_t>(pcm.size()), 4);
    out.insert(out.end(), pcm.begin(), pcm.end());
    return out;
}

// The bytes of stream frames [from, from + frames) of what the WAV back end wrote to `path`
// (its canonical 44-byte header, then 4 bytes a frame); fewer where the file ends sooner.
inline std::vector<std::uint8_t> recordedFrames(const std::string& path, std::int64_t from,
                                                std::int64_t frames) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    const auto begin = static_cast<std::size_t>(44 + 4 * from);
    const auto end = std::min(bytes.size(), begin + static_cast<std::size_t>(4 * frames));
    if (begin >= end) return {};
    return {bytes.begin() + static_cast<std::ptrdiff_t>(begin),
            bytes.begin() + static_cast<std::ptrdiff_t>(end)};
}

}  // namespace tondel::testing
