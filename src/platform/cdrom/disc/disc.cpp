// Red Book packing of positions and the sub-channel position of a frame on a disc.
#include "platform/cdrom/disc/disc.h"

#include <algorithm>

namespace tondel::platform {
namespace {

// The first frame reported as belonging to track tracks[i]: the start of its index-0 area
// (by default the 2-second pregap of an audio track after the first). Track 1 owns
// everything before it.
std::int64_t regionStart(const Disc& disc, std::size_t i) {
    if (i == 0) return 0;
    const DiscTrack& track = disc.tracks[i];
    // The smaller of the two keeps a region from beginning after its own track's start, which
    // locate relies on to tell index 0 from index 1.
    if (track.pregapStart) return std::min(*track.pregapStart, track.start);
    // Without a stated pregap, an audio track starting at frame 20,000 owns frames from 19,850,
    // while a data track owns none before its start.
    return track.data ? track.start : track.start - kPregapFrames;
}

// Where the track holding `frame` ends for a player: the next track's start, or the
// lead-out after the last one.
std::int64_t trackEnd(const Disc& disc, int track) {
    const DiscTrack* next = discTrack(disc, track + 1);
    return next != nullptr ? next->start : disc.leadOut;
}

}  // namespace

// Each field is plain binary, not BCD: frame 16,000 is 3 minutes, 33 seconds and 25 frames, packed
// as 0x00032119. Negative frames are packed as 0, and the minute keeps only its low 8 bits.
std::uint32_t redBookAddress(std::int64_t frame) {
    if (frame < 0) frame = 0;
    const auto minute = static_cast<std::uint32_t>((frame / kFramesPerMinute) & 0xFF);
    const auto second = static_cast<std::uint32_t>(frame / kFramesPerSecond % 60);
    const auto rest = static_cast<std::uint32_t>(frame % kFramesPerSecond);
    return minute << 16 | second << 8 | rest;
}

std::optional<std::int64_t> redBookFrame(std::uint32_t address) {
    const int frame = static_cast<int>(address & 0xFF);
    const int second = static_cast<int>((address >> 8) & 0xFF);
    const int minute = static_cast<int>((address >> 16) & 0xFF);
    // The top byte must be clear and seconds and frames in range, but the minute may be any value
    // from 0 to 255.
    if ((address >> 24) != 0 || frame >= kFramesPerSecond || second >= 60) return std::nullopt;
    return msfFrames(minute, second, frame);
}

int lastTrackNumber(const Disc& disc) {
    // With no tracks this is one less than firstTrack, so discTrack finds every number out of
    // range and never indexes the empty list.
    return disc.firstTrack + static_cast<int>(disc.tracks.size()) - 1;
}

const DiscTrack* discTrack(const Disc& disc, int track) {
    if (track < disc.firstTrack || track > lastTrackNumber(disc)) return nullptr;
    return &disc.tracks[static_cast<std::size_t>(track - disc.firstTrack)];
}

SubchannelPosition locate(const Disc& disc, std::int64_t frame) {
    if (disc.tracks.empty() || frame >= disc.leadOut) {
        return SubchannelPosition{0, 1, frame - disc.leadOut, false};
    }
    // The scan stops at the first region that begins after the frame, so the tracks have to be in
    // ascending order.
    std::size_t i = 0;
    while (i + 1 < disc.tracks.size() && regionStart(disc, i + 1) <= frame) ++i;
    const DiscTrack& track = disc.tracks[i];
    const int number = disc.firstTrack + static_cast<int>(i);
    // In index 0 the position counts down to the track: with a start of 20,000, frame 19,900 gives
    // 100 and frame 19,999 gives 1.
    if (frame < track.start) return SubchannelPosition{number, 0, track.start - frame, track.data};
    return SubchannelPosition{number, 1, frame - track.start, track.data};
}

std::int64_t audioEndFrom(const Disc& disc, std::int64_t start) {
    // A start on a data track gives an empty stretch, its end equal to its start.
    if (locate(disc, start).data) return start;
    for (std::size_t i = 0; i < disc.tracks.size(); ++i) {
        const std::int64_t begins = regionStart(disc, i);
        if (disc.tracks[i].data && begins > start) return std::min(begins, disc.leadOut);
    }
    return disc.leadOut;
}

}  // namespace tondel::platform

namespace tondel::platform {

std::int64_t nextSubchannelFrame(const Disc& disc, std::int64_t frame) {
    // From the lead-out on there is no boundary left to wait for, so the answer is one second
    // ahead; either way the result is later than `frame`.
    std::int64_t next = disc.leadOut > frame ? disc.leadOut : frame + kFramesPerSecond;
    for (std::size_t i = 0; i < disc.tracks.size(); ++i) {
        // Both the region's start and the track's start change what locate reports. For an audio
        // track at 20,000 with no stated pregap, frame 19,000 gives 19,850, and 19,850 gives
        // 20,000.
        for (const std::int64_t at : {regionStart(disc, i), disc.tracks[i].start}) {
            if (at > frame) next = std::min(next, at);
        }
    }
    return next;
}

std::optional<std::int64_t> nextStepFrame(const Disc& disc, std::int64_t frame,
                                          std::span<const PlayMark> marks) {
    const SubchannelPosition at = locate(disc, frame);
    // Marks are measured within a track's index 1, so the lead-out (track 0) and a pregap have no
    // steps.
    if (at.track == 0 || at.index == 0) return std::nullopt;
    std::optional<std::int64_t> next;
    const auto consider = [&](std::int64_t step) {
        // The comparison is strict, so a caller standing on a step gets the one after it. In a
        // track from 1,000 to 10,000 with marks 750 after the start and 375 before the end, frame
        // 1,500 gives 1,750, then 9,625, then nothing.
        if (step > frame && (!next || step < *next)) next = step;
    };
    const std::int64_t start = frame - at.relative;
    const std::int64_t end = trackEnd(disc, at.track);
    for (const PlayMark& mark : marks)
        consider(mark.beforeEnd ? end - mark.frames : start + mark.frames);
    return next;
}

std::shared_ptr<const FrameSpans> preEmphasisSpans(const Disc& disc) {
    FrameSpans spans;
    for (std::size_t i = 0; i < disc.tracks.size(); ++i) {
        const DiscTrack& track = disc.tracks[i];
        if (track.data || !track.preEmphasis) continue;
        // The span runs to the next track's start, not its region's start, so the pregap between
        // them counts with the track before it.
        const std::int64_t end =
            i + 1 < disc.tracks.size() ? disc.tracks[i + 1].start : disc.leadOut;
        // Flagged neighbours meet exactly, so they are joined into one span, which keeps the
        // list's spans apart.
        if (!spans.empty() && spans.back().end == track.start)
            spans.back().end = end;
        else
            spans.push_back({track.start, end});
    }
    if (spans.empty()) return nullptr;
    // Each call makes a new pointer, and samePlay compares pointers, so the result has to be kept
    // for as long as the disc is in use, or an unchanged play would be published as a new one.
    return std::make_shared<const FrameSpans>(std::move(spans));
}

}  // namespace tondel::platform
