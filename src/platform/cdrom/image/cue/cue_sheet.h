// A CUE sheet read into the disc it describes: the sheet's text is parsed into its FILE,
// TRACK and INDEX entries, then laid out on the disc with each file's size (learnt through
// an injected lookup, so reading stays a pure function): files one after another, PREGAP
// and POSTGAP as silence that no file holds, the first track's INDEX 01 at 00:02:00.
#pragma once

#include "platform/internal.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cdrom/disc/disc.h"
#include "platform/result.h"

namespace tondel::platform {

enum class CueFileType { Binary, Motorola, Wave };
enum class CueTrackMode { Audio, Mode1_2352, Mode2_2352, Mode1_2048 };

// Where a FILE's sectors lie inside it: for a BIN the whole file, for a WAVE its data chunk.
struct CueFileExtent {
    std::uint64_t offset = 0;
    std::uint64_t bytes = 0;
};

// What the lookup learnt of one FILE: its extent, or a one-line reason it cannot serve.
using CueFileProbe = Result<CueFileExtent>;

// Called once per FILE with its path (already taken relative to the sheet's folder).
using CueFileLookup = std::function<CueFileProbe(const std::string& path, CueFileType type)>;

struct CueFlags {
    bool copyPermitted = false;  // DCP
    bool fourChannel = false;    // 4CH
    bool preEmphasis = false;    // PRE
    bool serialCopy = false;     // SCMS
};

struct CueIndex {
    int number = 1;
    std::int64_t fileTime = 0;  // frames from the start of its file, as written
    int file = 0;               // into CueSheet::files
    int line = 0;
    std::int64_t frame = 0;  // absolute, once laid out
};

struct CueTrack {
    int number = 1;
    CueTrackMode mode = CueTrackMode::Audio;
    int line = 0;
    std::int64_t pregap = 0;   // frames of PREGAP silence before the track's first index
    std::int64_t postgap = 0;  // frames of POSTGAP silence after its last sector
    std::vector<CueIndex> indexes;
    CueFlags flags;
    std::string isrc;
    std::string title;
    std::string performer;
    std::vector<std::string> remarks;  // REM lines, without the REM
    // Once laid out: absolute frames of INDEX 01 and of the start of the index-0 area
    // (PREGAP silence and INDEX 00 to 01); the two are equal for a track without one.
    std::int64_t start = 0;
    std::int64_t pregapStart = 0;
};

struct CueFile {
    std::string name;  // as written in the sheet
    std::string path;  // relative to the sheet's folder
    CueFileType type = CueFileType::Binary;
    int line = 0;
    CueFileExtent extent;  // once laid out
};

// A stretch of the laid-out disc: `length` frames from the absolute frame `start`, read
// from a file from byteOffset on in sectors of sectorBytes, or silence (file -1).
struct CueSpan {
    std::int64_t start = 0;
    std::int64_t length = 0;
    int file = -1;
    std::uint64_t byteOffset = 0;
    std::uint32_t sectorBytes = 2352;
    bool data = false;
    bool bigEndian = false;  // MOTOROLA samples
};

struct CueSheet {
    std::string catalog;
    std::string title;
    std::string performer;
    std::vector<std::string> remarks;
    std::vector<CueFile> files;
    std::vector<CueTrack> tracks;  // numbered on from tracks.front().number
    // Once laid out: the disc's stretches in order, and its lead-out.
    std::vector<CueSpan> spans;
    std::int64_t leadOut = 0;
};

// A sheet, or a one-line error that names the sheet and, where there is one, the line:
// "album.cue:12: time 03:61:00: the seconds run 00 to 59".
using CueResult = Result<CueSheet>;

inline constexpr int kMaxTracks = 99;
inline constexpr int kMaxFiles = kMaxTracks;

// Parses the text; `sheetName` names the sheet in errors and its folder is where FILE
// names are looked for. Accepts a UTF-8 byte-order mark, LF, CRLF and CR line ends,
// commands in any case, quoted and unquoted names.
CueResult parseCueSheet(std::string_view text, const std::string& sheetName);
// Places a parsed sheet's files and tracks on the disc, learning each file's extent.
CueResult layOutCueSheet(CueSheet sheet, const std::string& sheetName, const CueFileLookup& lookup);
// Both.
CueResult readCueSheet(std::string_view text, const std::string& sheetName,
                       const CueFileLookup& lookup);

// The disc a laid-out sheet describes: its tracks, pregaps, lead-out and text. Its audio is
// left empty for the image reader to fill.
Disc cueDisc(const CueSheet& sheet, std::string name);

// "sheet:line: message" (no line when 0), with control characters shown as "?".
std::string cueError(const std::string& sheetName, int line, const std::string& message);

// Sector size on the disc and in the file of a track mode.
std::uint32_t cueSectorBytes(CueTrackMode mode);

}  // namespace tondel::platform
