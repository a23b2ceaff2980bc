// The disc's report. A track's length runs to the next track's start, the last one's to
// the lead-out, in whole seconds.
#include "platform/cdrom/disc/disc_report.h"

#include <cstdio>
#include <optional>

#include "platform/cdrom/disc/disc_ids.h"
#include "platform/printable_text.h"

namespace tondel::platform {
namespace {

// Minutes, seconds and frames, each at least two digits: frame 16663 gives 03:42:13, from 3
// minutes of 4500 frames, 222 whole seconds modulo 60, and 13 frames over.
std::string msf(std::int64_t frame) {
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld",
                  static_cast<long long>(frame / kFramesPerMinute),
                  static_cast<long long>(frame / kFramesPerSecond % 60),
                  static_cast<long long>(frame % kFramesPerSecond));
    return text;
}

// Leftover frames are dropped, not rounded: 299 frames read 00:03. Minutes run on past 59, as
// there is no hours field.
std::string minutesSeconds(std::int64_t frames) {
    const std::int64_t seconds = frames / kFramesPerSecond;
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return text;
}

// Cut to the bound, never inside a UTF-8 sequence.
std::string bounded(std::string line) {
    if (line.size() <= kMaxReportLine) return line;
    // line[end] is the first byte to be cut. If it continues a character, end moves back to that
    // character's lead byte, so the whole character goes: one at bytes 1999 to 2001 leaves 1999
    // bytes.
    std::size_t end = kMaxReportLine;
    while (end > 0 && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) --end;
    line.resize(end);
    return line;
}

// Text from the disc as one field: no control, no tab, valid UTF-8.
std::string field(std::string_view text) {
    return printableText(text, " ");
}

void addFact(std::vector<std::string>& lines, std::string_view key, std::string_view value) {
    // An empty value leaves out the whole line, so a script must look facts up by key and not by
    // position.
    if (!value.empty()) lines.push_back(bounded(std::string(key) + ": " + field(value)));
}

// index counts from 0 in disc.tracks and must be in range; the printed number adds firstTrack.
std::string trackLine(const Disc& disc, std::size_t index, const TrackTitles& titles) {
    const DiscTrack& track = disc.tracks[index];
    // Running to the next track's start, the length takes in any pause before that track.
    const std::int64_t end =
        index + 1 < disc.tracks.size() ? disc.tracks[index + 1].start : disc.leadOut;
    char number[8];
    std::snprintf(number, sizeof number, "%02d", disc.firstTrack + static_cast<int>(index));
    std::string line = std::string(number) + '\t' + msf(track.start) + '\t' +
                       minutesSeconds(end - track.start) + '\t' + (track.data ? "data" : "audio");
    for (const auto& [key, value] :
         {std::pair<std::string_view, std::string_view>{"isrc", track.isrc},
          {"title", titles.title},
          {"performer", titles.performer}}) {
        // Only the value is cleaned, so the tabs added here remain the only ones and still
        // separate the fields.
        if (!value.empty()) line += '\t' + std::string(key) + '=' + field(value);
    }
    return bounded(std::move(line));
}

}  // namespace

std::vector<std::string> discReport(const Disc& disc, std::string_view what,
                                    const DiscTitles& titles) {
    std::vector<std::string> lines;
    addFact(lines, "disc", what);
    lines.push_back("tracks: " + std::to_string(disc.tracks.size()));
    lines.push_back("lead-out: " + msf(disc.leadOut));
    // Without IDs both lines are left out and the rest of the report stands.
    if (const std::optional<DiscIds> ids = discIds(disc)) {
        lines.push_back("musicbrainz: " + ids->musicBrainz);
        lines.push_back("freedb: " + ids->freedb);
    }
    addFact(lines, "catalog", disc.catalog);
    addFact(lines, "title", titles.title);
    addFact(lines, "performer", titles.performer);
    for (std::size_t i = 0; i < disc.tracks.size(); ++i) {
        // titles may cover fewer tracks than the disc has; the others get empty titles, whose
        // fields trackLine then omits.
        const TrackTitles none;
        lines.push_back(trackLine(disc, i, i < titles.tracks.size() ? titles.tracks[i] : none));
    }
    return lines;
}

}  // namespace tondel::platform
