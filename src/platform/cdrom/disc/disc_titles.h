// The titles Tondel names a disc and its tracks by, merged from their sources in one place:
// first the disc record (an image's sheet, the CD-Text a drive or an image carries), then a
// cache of titles looked up by disc ID, for each field the record leaves empty. Every text
// comes out as printable UTF-8 on one line, fit for a terminal, a socket message or the bus.
#pragma once

#include "platform/internal.h"

#include <optional>
#include <string>
#include <vector>

#include "platform/cdrom/disc/disc.h"
#include "platform/cdrom/front_panel.h"

namespace tondel::platform {

struct TrackTitles {
    std::string title;
    std::string performer;
};

struct DiscTitles {
    std::string title;
    std::string performer;
    std::vector<TrackTitles> tracks;  // tracks[i] is track firstTrack + i of the disc
};

// Titles kept for discs met before, found by the disc's IDs; a lookup fills it.
class TitleCache {
  public:
    virtual ~TitleCache() = default;
    // nullopt: nothing kept for this disc. Its tracks count from the disc's first track.
    virtual std::optional<DiscTitles> titles(const Disc& disc) const = 0;
};

// The disc's titles, field by field from the record and else from the cache (none: nullptr).
DiscTitles titlesFor(const Disc& disc, const TitleCache* cache);

// The titles of the disc and of the track the status names, into the panel's status.
void nameTracks(PanelStatus& status, const Disc& disc, const DiscTitles& titles);

}  // namespace tondel::platform
