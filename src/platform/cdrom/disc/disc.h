// A disc as a drive sees it: its tracks (absolute start frame, audio or data, where the
// index-0 pause before each begins) and its lead-out, with the Red Book packing of positions
// and the Q sub-channel position of a frame: track, index (0 inside the pause before a
// track) and the time relative to the track's start.
#pragma once

#include "platform/internal.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/audio/disc_audio.h"
#include "platform/audio/play_state.h"
#include "platform/console/console.h"

namespace tondel::platform {

inline constexpr std::int64_t kFramesPerMinute = 60 * kFramesPerSecond;
inline constexpr std::int64_t kPregapFrames = 2 * kFramesPerSecond;

struct DiscTrack {
    std::int64_t start = 0;  // absolute frame
    bool data = false;
    // Where the track's index-0 area (the pause the Q sub-channel counts down) begins;
    // nullopt: the usual 2 seconds before an audio track after the first, none otherwise.
    std::optional<std::int64_t> pregapStart;
    // From an image's sheet: the track's text, its ISRC and its FLAGS.
    std::string title;
    std::string performer;
    std::string isrc;
    bool copyPermitted = false;
    bool fourChannel = false;
    bool preEmphasis = false;
    bool serialCopy = false;
};

struct Disc {
    std::string name;
    int firstTrack = 1;
    std::vector<DiscTrack> tracks;  // tracks[i] is track firstTrack + i
    std::int64_t leadOut = 0;       // absolute frame
    // From an image's sheet: the disc's text, its catalog number and its REM lines.
    std::string title;
    std::string performer;
    std::string catalog;
    std::vector<std::string> remarks;
    // How the sheet's files were found when not by their names as written, in one short
    // line ("file album.bin found for ALBUM.BIN"); empty when they all were.
    std::string fileNote;
    // The disc's sectors; shared, since a copy of a disc holds the same audio. nullptr: a
    // disc whose audio reads as silence.
    std::shared_ptr<DiscAudio> audio;
};

constexpr std::int64_t msfFrames(int minute, int second, int frame) {
    return minute * kFramesPerMinute + second * kFramesPerSecond + frame;
}

// Frame in the low byte, then second, then minute (frames beyond minute 255 wrap).
std::uint32_t redBookAddress(std::int64_t frame);
// The frame of a Red Book address; nullopt when a field is out of range.
std::optional<std::int64_t> redBookFrame(std::uint32_t address);

struct SubchannelPosition {
    int track = 0;  // 0 in the lead-out area
    int index = 1;
    std::int64_t relative = 0;  // frames from the track's start (to it, in a pregap)
    bool data = false;
};

int lastTrackNumber(const Disc& disc);
const DiscTrack* discTrack(const Disc& disc, int track);
SubchannelPosition locate(const Disc& disc, std::int64_t frame);
// The first frame after `frame` at which the Q sub-channel reports another track or index.
std::int64_t nextSubchannelFrame(const Disc& disc, std::int64_t frame);
// The first frame after `frame` at which a player's play-mode steps can act: one of the
// marks it announced, counted from the start or the end of the track holding `frame`.
// nullopt: none in the track.
std::optional<std::int64_t> nextStepFrame(const Disc& disc, std::int64_t frame,
                                          std::span<const PlayMark> marks);
// The audio tracks of `disc` flagged as pre-emphasised, from each one's start to the next
// track's (flagged neighbours in one span, so a filter carries on across them); nullptr
// when none is.
std::shared_ptr<const FrameSpans> preEmphasisSpans(const Disc& disc);
// Where audio play from `start` must end at the latest: the start of the first data track
// at or after it, or the lead-out.
std::int64_t audioEndFrom(const Disc& disc, std::int64_t start);

}  // namespace tondel::platform
