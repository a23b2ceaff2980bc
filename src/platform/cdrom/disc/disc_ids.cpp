// Disc IDs through libdiscid's discid_put: it is handed the table of contents that each
// database defines its ID over, and computes the digest and the checksum itself.
#include "platform/cdrom/disc/disc_ids.h"

#include <memory>

#ifdef TONDEL_HAVE_DISCID
#include <discid/discid.h>
#endif

namespace tondel::platform {
namespace {

std::optional<DatabaseToc> tocOf(const Disc& disc, int lastTrack, std::int64_t leadOut) {
    // These bounds keep the track numbers usable as indexes into the 100 offsets: a track 0 would
    // overwrite the lead-out in offsets[0], and 99 is the last slot. A last track below the first
    // means nothing is left to count.
    if (lastTrack < disc.firstTrack || disc.firstTrack < 1 || lastTrack > 99) {
        return std::nullopt;
    }
    DatabaseToc toc;
    toc.firstTrack = disc.firstTrack;
    toc.lastTrack = lastTrack;
    toc.offsets[0] = leadOut;
    for (int track = disc.firstTrack; track <= lastTrack; ++track) {
        // The result of discTrack is used unchecked, so lastTrack must not pass the disc's own
        // last track.
        toc.offsets[static_cast<std::size_t>(track)] = discTrack(disc, track)->start;
    }
    return toc;
}

#ifdef TONDEL_HAVE_DISCID
struct DiscIdFree {
    void operator()(DiscId* id) const { discid_free(id); }
};
using DiscIdHandle = std::unique_ptr<DiscId, DiscIdFree>;

// nullptr when libdiscid refuses the table (offsets out of order, past the lead-out).
DiscIdHandle putToc(const DatabaseToc& toc) {
    // discid_put takes an array of int with the lead-out first, so the 64-bit offsets are narrowed
    // one by one.
    std::array<int, 100> offsets{};
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        offsets[i] = static_cast<int>(toc.offsets[i]);
    }
    DiscIdHandle id(discid_new());
    if (!id || !discid_put(id.get(), toc.firstTrack, toc.lastTrack, offsets.data())) {
        return nullptr;
    }
    return id;
}
#endif

}  // namespace

// Walks back from the last track, so the earliest of the trailing data tracks sets the lead-out:
// one starting at frame 250000 gives 238600. A data track followed by audio stays in the table. If
// all tracks are data, last ends below firstTrack and tocOf returns nullopt.
std::optional<DatabaseToc> musicBrainzToc(const Disc& disc) {
    int last = lastTrackNumber(disc);
    std::int64_t leadOut = disc.leadOut;
    while (last >= disc.firstTrack && discTrack(disc, last)->data) {
        leadOut = discTrack(disc, last)->start - kSessionGapFrames;
        --last;
    }
    return tocOf(disc, last, leadOut);
}

std::optional<DatabaseToc> freedbToc(const Disc& disc) {
    return tocOf(disc, lastTrackNumber(disc), disc.leadOut);
}

bool discIdsBuiltIn() {
#ifdef TONDEL_HAVE_DISCID
    return true;
#else
    return false;
#endif
}

std::optional<DiscIds> discIds(const Disc& disc) {
#ifdef TONDEL_HAVE_DISCID
    std::optional<DatabaseToc> audio = musicBrainzToc(disc);
    std::optional<DatabaseToc> all = freedbToc(disc);
    if (!audio || !all) {
        return std::nullopt;
    }
    DiscIdHandle musicBrainz = putToc(*audio);
    DiscIdHandle freedb = putToc(*all);
    if (!musicBrainz || !freedb) {
        return std::nullopt;
    }
    // The strings are copied here, while the handles still own the text libdiscid returns.
    return DiscIds{discid_get_id(musicBrainz.get()), discid_get_freedb_id(freedb.get())};
#else
    (void)disc;
    return std::nullopt;
#endif
}

}  // namespace tondel::platform
