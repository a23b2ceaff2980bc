// The MusicBrainz web service's answer to a disc ID look-up (GET /ws/2/discid/<id> with
// inc=recordings+artist-credits&fmt=json): the releases that hold a medium with that disc,
// each medium's discs and tracks, titles and artist credits.
#pragma once

#include "platform/internal.h"

#include <optional>
#include <string>
#include <string_view>

#include "platform/lookup/disc_titles.h"
#include "platform/result.h"

namespace tondel::platform {

// The titles, or the one line why there are none.
using LookupAnswer = Result<CachedTitles>;

// The titles of the first release with a medium whose discs list `discId`; its tracks are
// numbered on from `firstTrack`. A text that is no such answer is an error.
LookupAnswer parseMusicBrainzAnswer(std::string_view json, std::string_view discId, int firstTrack);

}  // namespace tondel::platform
