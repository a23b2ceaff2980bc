// Finding a track's text among a disc's titles.
#include "platform/lookup/disc_titles.h"

namespace tondel::platform {

const CachedTrackTitles* trackTitles(const CachedTitles& titles, int track) {
    for (const CachedTrackTitles& text : titles.tracks) {
        if (text.track == track) return &text;
    }
    return nullptr;
}

}  // namespace tondel::platform
