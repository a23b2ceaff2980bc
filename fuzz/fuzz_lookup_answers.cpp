// Fuzz target: what a title service or the title cache hands back, of any content, read as
// each of the answers it could be: MusicBrainz's JSON, a CDDB query's and read's answer,
// and a cache sheet. Whatever is read must be titles the drive can show: track numbers
// counted on from the first, in order, within a disc's 99 tracks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/lookup/cddb_answer.h"
#include "platform/lookup/musicbrainz_answer.h"
#include "platform/lookup/title_cache.h"

namespace {

using tondel::platform::CachedTitles;

void check(const CachedTitles& titles, int first) {
    int expected = first;
    for (const auto& track : titles.tracks) {
        if (track.track != expected++) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto musicBrainz = tondel::platform::parseMusicBrainzAnswer(text, "disc", 1);
    if (musicBrainz) check(*musicBrainz, 1);
    const auto query = tondel::platform::parseCddbQuery(text);
    if (query && (query->genre.empty() || query->id.empty())) std::abort();
    const auto read = tondel::platform::parseCddbRead(text, 1);
    if (read) {
        check(*read, 1);
        if (read->tracks.size() > 99) std::abort();
    }
    const auto sheet = tondel::platform::titlesOfSheet(text);
    if (sheet) {
        for (const auto& track : sheet->titles.tracks) {
            if (track.track < 1 || track.track > 99) std::abort();
        }
    }
    return 0;
}
