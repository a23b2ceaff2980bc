// Fuzz target: a CUE sheet of any content, read with files whose sizes follow from their
// names. A sheet that is read must lay out a disc the drive can hold: 1 to 99 tracks
// numbered on, from at most 99 files, each starting after its index-0 area and after the
// track before it, the spans running from 00:02:00 to the lead-out without a gap, and the
// lead-out within a CD.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/cdrom/image/cue/cue_sheet.h"

namespace {

using tondel::platform::CueFileExtent;
using tondel::platform::CueFileProbe;
using tondel::platform::CueFileType;
using tondel::platform::CueSheet;

// Sizes from a few sectors to a long disc, some not a whole number of sectors; a name
// starting with "x" is missing.
CueFileProbe fakeFile(const std::string& path, CueFileType type) {
    const std::size_t slash = path.rfind('/');
    const std::string_view name = std::string_view(path).substr(slash + 1);
    if (!name.empty() && name.front() == 'x') return tondel::platform::Failure{path + ": missing"};
    std::uint64_t bytes = 0;
    for (char c : name) bytes = bytes * 31 + static_cast<unsigned char>(c);
    bytes %= 400000ull * 2352;
    return CueFileExtent{type == CueFileType::Wave ? 44u : 0u, bytes};
}

void check(const CueSheet& sheet) {
    const auto& tracks = sheet.tracks;
    if (tracks.empty() || tracks.size() > 99 || sheet.files.size() > 99) std::abort();
    std::int64_t previous = 0;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const auto& track = tracks[i];
        if (track.number != tracks.front().number + static_cast<int>(i) || track.number > 99) {
            std::abort();
        }
        if (track.pregapStart > track.start || track.pregapStart < previous) std::abort();
        if (track.start >= sheet.leadOut) std::abort();
        previous = track.start;
    }
    std::int64_t at = 150;
    for (const auto& span : sheet.spans) {
        if (span.start != at || span.length <= 0) std::abort();
        at += span.length;
    }
    if (at != sheet.leadOut || sheet.leadOut > (99 * 60 + 59) * 75 + 74) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto result = tondel::platform::readCueSheet(text, "dir/fuzz.cue", fakeFile);
    if (!result) {
        if (result.error().empty()) std::abort();
        for (char c : result.error()) {
            if (static_cast<unsigned char>(c) < 0x20) std::abort();  // one line, nothing to obey
        }
        return 0;
    }
    check(*result);
    return 0;
}
