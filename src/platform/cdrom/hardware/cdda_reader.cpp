/*
 * Answers reads of a disc's audio through a read-ahead that takes over the opened source, with a
 * capacity worked out from the settings.
 */
#include "platform/cdrom/hardware/cdda_reader.h"

#include <algorithm>
#include <utility>

#include "platform/cdrom/hardware/cdda_source.h"

namespace tondel::platform {

CddaReader::CddaReader(std::unique_ptr<ReadAheadSource> source, const ReadAheadSettings& settings)
    : readAhead_(std::move(source), settings) {}

bool CddaReader::read(std::int64_t sector, std::span<std::uint8_t> out) {
    return readAhead_.read(sector, out);
}

ReadAheadSettings readAheadFor(const CddaSettings& settings) {
    ReadAheadSettings readAhead;
    // A setting below 1 is raised to 1, so the capacity is at least 75 sectors; the default 4
    // gives 300.
    readAhead.capacitySectors = std::max<std::int64_t>(1, settings.readAheadSeconds) * 75;
    return readAhead;
}

Result<std::unique_ptr<CddaReader>> openCddaReader(const CddaSettings& settings) {
    auto source = openCddaSource(settings);
    if (!source) return source.failure();
    // Moved, since a unique_ptr cannot be copied.
    return std::make_unique<CddaReader>(*std::move(source), readAheadFor(settings));
}

}  // namespace tondel::platform
