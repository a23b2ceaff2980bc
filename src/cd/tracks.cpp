// Lookup of a track's entry in the loaded disc's table by its track number.
#include "cd/cd.h"
#include "platform/trace.h"

namespace tondel {

const TrackEntry* TRACKAT(const TrackTable& tracks, int track) {
    PROC();
    // Entry 0 only keeps the numbering: no disc has a track 0.
    if (track < 1 || static_cast<std::size_t>(track) >= tracks.entries.size()) return nullptr;
    return &tracks.entries[static_cast<std::size_t>(track)];
}

TrackEntry* TRACKAT(TrackTable& tracks, int track) {
    PROC();
    return const_cast<TrackEntry*>(TRACKAT(static_cast<const TrackTable&>(tracks), track));
}

}  // namespace tondel
