// The looked-up titles laid out by the disc's tracks.
#include "platform/lookup/looked_up_titles.h"

namespace tondel::platform {

// Gives one entry for each track of the disc, in order, so that index i stands for track
// firstTrack + i; a track without text gets an empty entry, so later ones do not shift.
std::optional<DiscTitles> LookedUpTitles::titles(const Disc& disc) const {
    if (!titles_) return std::nullopt;
    DiscTitles laid{titles_->title, titles_->performer, {}};
    for (std::size_t i = 0; i < disc.tracks.size(); ++i) {
        const int number = disc.firstTrack + static_cast<int>(i);
        const CachedTrackTitles* track = trackTitles(*titles_, number);
        laid.tracks.push_back(track != nullptr ? TrackTitles{track->title, track->performer}
                                               : TrackTitles{});
    }
    return laid;
}

}  // namespace tondel::platform
