// Sectors of a disc image, found by a binary search of the sheet's spans and read one at a
// time, so that a read never holds more than the caller's buffer.
#include "platform/cdrom/image/image_audio.h"

#include <algorithm>
#include <utility>

namespace tondel::platform {

ImageAudio::ImageAudio(const CueSheet& sheet) : spans_(sheet.spans) {
    // Each file opened a moment ago, as the sheet was laid out, and the user was told then
    // of one that would not. One gone since reads as silence, as a scratch does: the play
    // goes on, and there is no one line that fits it better than what was heard.
    for (const CueFile& file : sheet.files) {
        auto opened = ImageFile::open(file.path);
        files_.push_back(opened ? std::optional<ImageFile>(*std::move(opened)) : std::nullopt);
    }
}

bool ImageAudio::read(std::int64_t sector, std::span<std::uint8_t> out) {
    bool ok = true;
    for (std::size_t at = 0; at + kSectorBytes <= out.size(); at += kSectorBytes, ++sector) {
        ok = readSector(sector, out.subspan(at, kSectorBytes)) && ok;
    }
    return ok;
}

bool ImageAudio::readSector(std::int64_t sector, std::span<std::uint8_t> out) const {
    std::ranges::fill(out, std::uint8_t{0});
    const auto after = std::ranges::upper_bound(spans_, sector, {}, &CueSpan::start);
    if (after == spans_.begin()) return true;
    const CueSpan& span = *std::prev(after);
    if (sector >= span.start + span.length || span.file < 0 || span.data) return true;
    const std::optional<ImageFile>& file = files_[static_cast<std::size_t>(span.file)];
    if (!file) return false;
    const std::uint64_t offset =
        span.byteOffset + static_cast<std::uint64_t>(sector - span.start) * span.sectorBytes;
    const std::optional<std::size_t> got = file->readAt(offset, out);
    if (!got) {
        std::ranges::fill(out, std::uint8_t{0});
        return false;
    }
    if (span.bigEndian) {
        for (std::size_t i = 0; i + 1 < out.size(); i += 2) std::swap(out[i], out[i + 1]);
    }
    return true;
}

}  // namespace tondel::platform
