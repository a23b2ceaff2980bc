// Lookup of a track's entry in the loaded disc's table by its track number.
#include "cd/cd.h"

namespace tondel {

const TrackEntry* trackAt(const TrackTable& tracks, int track) {
    // Entry 0 only keeps the numbering: no disc has a track 0.
    if (track < 1 || static_cast<std::size_t>(track) >= tracks.entries.size()) return nullptr;
    return &tracks.entries[static_cast<std::size_t>(track)];
}

TrackEntry* trackAt(TrackTable& tracks, int track) {
    return const_cast<TrackEntry*>(trackAt(static_cast<const TrackTable&>(tracks), track));
}

}  // namespace tondel
