// A disc in the test double's tray: its tracks' start LBAs and its lead-out, read from the
// layout "0,13500,27000d,40500" (track starts, `d` marking a data track and `p` an audio track
// with pre-emphasis, then the lead-out).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "disc_text.h"

namespace cdrom_double {

struct Track {
    int32_t start = 0;
    bool data = false;
    bool preEmphasis = false;  // an audio track mastered with pre-emphasis
    // The TOC's and the sub-channel's control nibble: 0x04 data, 0x01 pre-emphasis.
    uint8_t control() const {
        return static_cast<uint8_t>((data ? 0x04 : 0) | (preEmphasis ? 0x01 : 0));
    }
};

struct Disc {
    std::vector<Track> tracks;
    int32_t leadout = 0;
    std::string layout;            // as given, to tell whether a new layout names the same disc
    std::optional<DiscText> text;  // CD-Text, catalog number and ISRCs; nullopt: none

    int lastTrack() const { return static_cast<int>(tracks.size()); }
    // The track (1-based) holding `lba`; 0 before the first track's start.
    int trackAt(int32_t lba) const;
    const Track& track(int number) const { return tracks[static_cast<size_t>(number - 1)]; }
    int32_t trackEnd(int number) const;
    bool hasAudio() const;
    bool hasData() const;
};

// Three 60-second audio tracks.
inline constexpr const char* defaultDiscLayout = "0,4500,9000,13500";

// The disc a layout names: nullopt for a malformed layout. "none" is handled by the caller.
std::optional<Disc> parseDisc(const std::string& layout);
// The same, carrying the text file `textPath` names (disc_text.h) unless it is empty.
std::optional<Disc> parseDisc(const std::string& layout, const std::string& textPath);

}  // namespace cdrom_double
