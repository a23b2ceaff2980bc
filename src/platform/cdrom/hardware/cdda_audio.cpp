/*
 * Puts a read-ahead between a sector source and its caller; the source is opened first, and its
 * failure is passed on before any read-ahead is built.
 */
#include "platform/cdrom/hardware/cdda_audio.h"

#include <algorithm>
#include <utility>

#include "platform/cdrom/hardware/cdda_sectors.h"

namespace tondel::platform {

CddaAudio::CddaAudio(std::unique_ptr<SectorSource> source, const ReadAheadSettings& settings)
    : readAhead_(std::move(source), settings) {}

bool CddaAudio::read(std::int64_t sector, std::span<std::uint8_t> out) {
    return readAhead_.read(sector, out);
}

ReadAheadSettings readAheadFor(const CddaSettings& settings) {
    ReadAheadSettings readAhead;
    // CD audio runs at 75 sectors a second, so 4 seconds give 300; zero or less counts as one
    // second, 75.
    readAhead.capacitySectors = std::max<std::int64_t>(1, settings.readAheadSeconds) * 75;
    return readAhead;
}

Result<std::unique_ptr<CddaAudio>> openCddaAudio(const CddaSettings& settings) {
    auto source = openCddaSectors(settings);
    if (!source) return source.failure();
    return std::make_unique<CddaAudio>(*std::move(source), readAheadFor(settings));
}

}  // namespace tondel::platform
