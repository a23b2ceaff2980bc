// The identities the disc databases key a disc by, from its table of contents: the
// MusicBrainz disc ID (over the audio session only) and the freedb/CDDB ID (over every
// track). libdiscid does the arithmetic; this file chooses what it is given.
#pragma once

#include "platform/internal.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/cdrom/disc/disc.h"

namespace tondel::platform {

// Frames between the end of an Enhanced CD's audio session and its data track's start:
// the lead-out, lead-in and pregap of the second session.
inline constexpr std::int64_t kSessionGapFrames = 11400;

// A table of contents as the databases see it: frame offsets with the 2-second lead-in
// counted (a disc's absolute frames are so already). offsets[0] is the lead-out,
// offsets[k] track k's start, 0 where there is no track k.
struct DatabaseToc {
    int firstTrack = 1;
    int lastTrack = 0;
    std::array<std::int64_t, 100> offsets{};
};

// What MusicBrainz counts: the disc without its trailing data tracks, whose audio ends a
// session gap before the first of them. nullopt: no audio track to count.
std::optional<DatabaseToc> musicBrainzToc(const Disc& disc);
// What freedb counts: every track, and the disc's own lead-out.
std::optional<DatabaseToc> freedbToc(const Disc& disc);

struct DiscIds {
    std::string musicBrainz;  // 28 characters of base64 with ._- for +/=
    std::string freedb;       // 8 lower-case hex digits
};

// Whether this build computes disc IDs (it has libdiscid).
bool discIdsBuiltIn();

// nullopt: a disc with no audio track, or a build without libdiscid.
std::optional<DiscIds> discIds(const Disc& disc);

}  // namespace tondel::platform
