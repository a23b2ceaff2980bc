// An NRG image's sectors, each read by libcdio into a buffer cleared first: libcdio leaves
// a sector the image does not store (the gap a track-at-once image leaves before a track)
// as it was, and a data track or anything outside the tracks is silence.
#include "platform/cdrom/image/nrg/nrg_audio.h"

#ifdef TONDEL_HAVE_CDIO

#include <algorithm>

namespace tondel::platform {
namespace {

constexpr std::int64_t kLeadInFrames = 150;  // libcdio counts sectors from 00:02:00

}  // namespace

NrgAudio::NrgAudio(CdioHandle cdio, std::vector<AudioRange> audio)
    : cdio_(std::move(cdio)), audio_(std::move(audio)) {}

bool NrgAudio::holdsAudio(std::int64_t sector) const {
    return std::ranges::any_of(audio_, [sector](const AudioRange& range) {
        return sector >= range.start && sector < range.end;
    });
}

bool NrgAudio::read(std::int64_t sector, std::span<std::uint8_t> out) {
    std::ranges::fill(out, std::uint8_t{0});
    bool ok = true;
    for (std::size_t at = 0; at + kSectorBytes <= out.size(); at += kSectorBytes, ++sector) {
        if (!holdsAudio(sector)) continue;
        const std::span<std::uint8_t> one = out.subspan(at, kSectorBytes);
        const std::lock_guard<std::mutex> lock(mutex_);
        const auto lsn = static_cast<lsn_t>(sector - kLeadInFrames);
        if (cdio_read_audio_sectors(cdio_.get(), one.data(), lsn, 1) != DRIVER_OP_SUCCESS) {
            std::ranges::fill(one, std::uint8_t{0});
            ok = false;
        }
    }
    return ok;
}

}  // namespace tondel::platform

#endif  // TONDEL_HAVE_CDIO
