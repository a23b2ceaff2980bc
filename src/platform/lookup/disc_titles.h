// The titles a disc database gives a disc: the album's title and performer and each track's,
// keyed by the disc's track numbers. The cache keeps them, the drive shows them.
#pragma once

#include "platform/internal.h"

#include <string>
#include <vector>

namespace tondel::platform {

struct CachedTrackTitles {
    int track = 1;
    std::string title;
    std::string performer;
};

struct CachedTitles {
    std::string title;
    std::string performer;
    std::vector<CachedTrackTitles> tracks;  // in track order; a track absent has no text
};

// The track's text, or nullptr when the titles name none for it.
const CachedTrackTitles* trackTitles(const CachedTitles& titles, int track);

}  // namespace tondel::platform
