// A few sectors of the disc's audio at hand, decoded from little-endian bytes on demand.
#include "platform/sound/sector_reader.h"

#include <algorithm>
#include <utility>

namespace tondel::platform {
namespace {

// Serves 16-bit stereo samples from a window of kSectorsAtHand sectors, which read() moves through
// fill() when a frame falls outside it. Positions count stereo frames, not single samples.
constexpr auto kSectorFrames = static_cast<std::int64_t>(kFramesPerSector);

}  // namespace

void SectorReader::use(std::shared_ptr<DiscAudio> audio) {
    if (audio == audio_) return;
    audio_ = std::move(audio);
    // Marks the window as empty; otherwise the next read could return the previous disc's samples.
    firstSector_ = -1;
}

void SectorReader::fill(std::int64_t sector) {
    // Zeroed first, so bytes the disc does not deliver become silence.
    bytes_.assign(static_cast<std::size_t>(kSectorsAtHand) * kSectorBytes, 0);
    if (audio_) audio_->read(sector, bytes_);
    firstSector_ = sector;
}

void SectorReader::read(std::int64_t sample, std::span<std::int16_t> out) {
    const std::size_t frames = out.size() / 2;
    for (std::size_t i = 0; i < frames; ++i) {
        const std::int64_t at = sample + static_cast<std::int64_t>(i);
        if (at < 0 || !audio_) {
            out[2 * i] = out[2 * i + 1] = 0;
            continue;
        }
        const std::int64_t sector = at / kSectorFrames;
        if (firstSector_ < 0 || sector < firstSector_ || sector >= firstSector_ + kSectorsAtHand)
            fill(sector);
        // With a CD's 588 frames per sector and a window starting at sector 2, frame 1200 gives
        // offset 24 and byte 96.
        const auto offset =
            static_cast<std::size_t>((sector - firstSector_) * kSectorFrames + at % kSectorFrames);
        const std::uint8_t* bytes = bytes_.data() + 4 * offset;
        // Bytes FE FF make 65534, which the cast turns into -2.
        out[2 * i] = static_cast<std::int16_t>(bytes[0] | bytes[1] << 8);
        out[2 * i + 1] = static_cast<std::int16_t>(bytes[2] | bytes[3] << 8);
    }
}

}  // namespace tondel::platform
