// A few sectors of the disc's audio at hand, decoded from little-endian bytes a run at a time.
#include "platform/audio/engine/sample_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace tondel::platform {
namespace {

constexpr auto kSectorFrames = static_cast<std::int64_t>(kFramesPerSector);

// 16-bit little-endian samples into the host's own.
void decode(const std::uint8_t* bytes, std::span<std::int16_t> out) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out.data(), bytes, out.size_bytes());
    } else {
        for (std::size_t i = 0; i < out.size(); ++i) {
            out[i] = static_cast<std::int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
        }
    }
}

}  // namespace

void SampleReader::use(std::shared_ptr<DiscAudio> audio) {
    if (audio == audio_) return;
    audio_ = std::move(audio);
    firstSector_ = -1;
}

void SampleReader::fill(std::int64_t sector) {
    bytes_.assign(static_cast<std::size_t>(kSectorsAtHand) * kSectorBytes, 0);
    if (audio_) audio_->read(sector, bytes_);
    firstSector_ = sector;
}

void SampleReader::read(std::int64_t sample, std::span<std::int16_t> out) {
    // A run of frames at a time, each within one sector and on one side of the disc's start.
    while (!out.empty()) {
        const auto frames = static_cast<std::int64_t>(out.size() / 2);
        if (sample < 0 || !audio_) {
            const std::int64_t silent = audio_ ? std::min(frames, -sample) : frames;
            std::fill_n(out.begin(), 2 * silent, std::int16_t{0});
            sample += silent;
            out = out.subspan(static_cast<std::size_t>(2 * silent));
            continue;
        }
        const std::int64_t sector = sample / kSectorFrames;
        if (firstSector_ < 0 || sector < firstSector_ || sector >= firstSector_ + kSectorsAtHand)
            fill(sector);
        const std::int64_t offset = sample - firstSector_ * kSectorFrames;
        const std::int64_t run = std::min(frames, kSectorsAtHand * kSectorFrames - offset);
        decode(bytes_.data() + 4 * offset, out.first(static_cast<std::size_t>(2 * run)));
        sample += run;
        out = out.subspan(static_cast<std::size_t>(2 * run));
    }
}

}  // namespace tondel::platform
