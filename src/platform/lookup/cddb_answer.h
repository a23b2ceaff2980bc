// The CDDB protocol as gnudb speaks it over HTTP: the query command for a disc's table of
// contents, and the server's answers to "cddb query" (the matches, by genre and ID) and to
// "cddb read" (the xmcd entry: DTITLE "Artist / Title", TTITLEn, continued across lines).
#pragma once

#include "platform/internal.h"

#include <optional>
#include <string>
#include <string_view>

#include "platform/cdrom/disc/disc_ids.h"
#include "platform/lookup/musicbrainz_answer.h"

namespace tondel::platform {

// "cddb query <id> <count> <offsets...> <seconds>" with '+' for the blanks, for the
// freedb table of contents; "" when there is none.
std::string cddbQueryCommand(const DatabaseToc& toc, const std::string& freedbId);

// The entry a query's answer names: the exact match (200), or the first of several (210,
// 211); nullopt with the one line why for no match (202) and the error codes.
struct CddbMatch {
    std::string genre;
    std::string id;
};
using CddbQueryAnswer = Result<CddbMatch>;
CddbQueryAnswer parseCddbQuery(std::string_view answer);

// The titles of a read's answer (210 and the xmcd entry up to the line "."), its tracks
// numbered on from `firstTrack`; an error line for the other codes.
LookupAnswer parseCddbRead(std::string_view answer, int firstTrack);

}  // namespace tondel::platform
