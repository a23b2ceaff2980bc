// The built-in discs' tables of contents: track starts as absolute minute:second:frame
// addresses (every audio track after the first has a 2-second pregap before its start);
// their audio is synthesized tones.
#include "platform/cdrom/virtual/builtin_discs.h"

#include <array>
#include <memory>

#include "platform/cdrom/virtual/tone_audio.h"

namespace tondel::platform {
namespace {

// Fixed rows give each built-in disc its name, track starts and lead-out, and a lookup by name
// builds a fresh Disc from the matching row. Addresses stay as minute, second and frame in the
// rows and become absolute frame numbers during that lookup.
struct TrackRow {
    int minute;
    int second;
    int frame;
    bool data;
};

constexpr bool A = false;  // audio track
constexpr bool D = true;   // data track

constexpr TrackRow kDemo[] = {
    {0, 2, 0, A},    {4, 12, 37, A},  {8, 1, 15, A},   {11, 45, 60, A},
    {15, 30, 10, A}, {19, 58, 44, A}, {23, 20, 5, A},  {27, 41, 70, A},
    {31, 9, 22, A},  {35, 33, 48, A}, {38, 50, 12, A}, {42, 7, 33, A},
};
constexpr TrackRow kData[] = {{0, 2, 0, D}};
constexpr TrackRow kMixed[] = {
    {0, 2, 0, D}, {12, 0, 0, A}, {15, 20, 10, A}, {19, 5, 0, A}, {23, 40, 50, A}, {27, 2, 2, A},
};
constexpr TrackRow kEnhanced[] = {
    {0, 2, 0, A}, {3, 30, 0, A}, {7, 10, 20, A}, {10, 45, 0, A}, {15, 20, 0, D},
};
// Starts lie 20 seconds apart. The tone of track 1 ends at the pregap before 0:22:00, so it sounds
// from 0:02 to 0:20, 18 seconds; track 3 has no successor and sounds for the full 20 up to the
// lead-out.
constexpr TrackRow kShort[] = {{0, 2, 0, A}, {0, 22, 0, A}, {0, 42, 0, A}};

struct DiscRow {
    std::string_view name;
    std::span<const TrackRow> tracks;
    TrackRow leadOut;
};

// clang-format off
constexpr DiscRow kDiscs[] = {
    {"demo", kDemo, {45, 12, 0, A}},
    {"data", kData, {52, 30, 0, A}},
    {"mixed", kMixed, {31, 0, 0, A}},
    {"enhanced", kEnhanced, {25, 0, 0, A}},
    {"short", kShort, {1, 2, 0, A}},
};
// clang-format on

constexpr auto kNames = [] {
    // Sized and filled from kDiscs, so a new row there is listed without a second edit.
    std::array<std::string_view, std::size(kDiscs)> names{};
    for (std::size_t i = 0; i < names.size(); ++i) names[i] = kDiscs[i].name;
    return names;
}();

std::int64_t frameOf(const TrackRow& row) {
    return msfFrames(row.minute, row.second, row.frame);
}

}  // namespace

std::span<const std::string_view> builtInDiscNames() {
    return kNames;
}

std::optional<Disc> builtInDisc(std::string_view name) {
    for (const DiscRow& row : kDiscs) {
        if (row.name != name) continue;
        Disc disc;
        disc.name = std::string(row.name);
        for (const TrackRow& track : row.tracks) {
            DiscTrack entry;
            entry.start = frameOf(track);
            entry.data = track.data;
            disc.tracks.push_back(std::move(entry));
        }
        disc.leadOut = frameOf(row.leadOut);
        // Must come after the tracks and lead-out are filled in: the ToneAudio constructor works
        // out its sounding spans from them and keeps no reference to this local disc.
        disc.audio = std::make_shared<ToneAudio>(disc);
        return disc;
    }
    return std::nullopt;
}

}  // namespace tondel::platform
