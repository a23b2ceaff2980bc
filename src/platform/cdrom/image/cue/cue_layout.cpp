// A parsed CUE sheet placed on the disc. Each file follows the one before it; within a file
// an INDEX time counts sectors from the file's start, each sector as long as the mode of
// the track it belongs to says. PREGAP silence goes before a track's first index, POSTGAP
// silence after its last sector, and neither shifts what the files hold.
#include <algorithm>

#include "platform/cdrom/image/cue/cue_sheet.h"

namespace tondel::platform {
namespace {

constexpr std::int64_t kFirstTrackFrame = 150;  // 00:02:00, after the lead-in's pause
constexpr std::int64_t kLastFrame = (99 * 60 + 59) * 75 + 74;

struct LayoutError {
    int line = 0;
    std::string message;
};

std::string timeText(std::int64_t frames) {
    const auto two = [](std::int64_t value) {
        return (value < 10 ? "0" : "") + std::to_string(value);
    };
    return two(frames / 4500) + ":" + two(frames / 75 % 60) + ":" + two(frames % 75);
}

std::string indexName(const CueIndex& index) {
    return "INDEX " + std::string(index.number < 10 ? "0" : "") + std::to_string(index.number);
}

// Walks the tracks' indexes file by file, with the piece of the current file that runs from
// the last track boundary on.
struct Layout {
    CueSheet& sheet;
    int file = 0;
    CueFileExtent extent;
    std::int64_t base = kFirstTrackFrame;  // absolute frame of the file's time 0
    int owner = -1;                        // the track the open piece belongs to
    std::int64_t pieceTime = 0;            // where the open piece begins, in file time
    std::uint64_t pieceByte = 0;           // and its byte within the extent
    std::int64_t lastTime = -1;            // the file time of the last index in this file
    int lastLine = 0;

    const CueTrack& track(int i) const { return sheet.tracks[static_cast<std::size_t>(i)]; }
    std::uint32_t sectorBytes() const { return cueSectorBytes(track(owner).mode); }
    bool data() const { return track(owner).mode != CueTrackMode::Audio; }

    void addSpan(std::int64_t start, std::int64_t length, int from, std::uint64_t byte) {
        if (length <= 0) return;
        CueSpan span;
        span.start = start;
        span.length = length;
        span.file = from;
        span.byteOffset = byte;
        span.sectorBytes = sectorBytes();
        span.data = data();
        const CueFileType type = sheet.files[static_cast<std::size_t>(file)].type;
        span.bigEndian = from >= 0 && !span.data && type == CueFileType::Motorola;
        sheet.spans.push_back(span);
    }

    // Ends the open piece at file time `time`: its sectors become a span.
    void closePiece(std::int64_t time) {
        const std::int64_t length = time - pieceTime;
        addSpan(base + pieceTime, length, file, extent.offset + pieceByte);
        pieceByte += static_cast<std::uint64_t>(length) * sectorBytes();
        pieceTime = time;
    }

    void addSilence(std::int64_t at, std::int64_t frames) {
        addSpan(base + at, frames, -1, 0);
        base += frames;
    }

    // A new track begins at this index: the last one's POSTGAP, then this one's PREGAP.
    void beginTrack(int next, const CueIndex& index) {
        if (owner < 0) owner = next;  // sectors before the first index belong to the first track
        closePiece(index.fileTime);
        if (owner != next) addSilence(index.fileTime, track(owner).postgap);
        owner = next;
        CueTrack& begun = sheet.tracks[static_cast<std::size_t>(next)];
        begun.pregapStart = next == 0 ? kFirstTrackFrame : base + index.fileTime;
        addSilence(index.fileTime, begun.pregap);
    }

    void placeIndex(int trackIndex, CueIndex& index) {
        if (index.fileTime <= lastTime) {
            throw LayoutError{index.line, indexName(index) + " " + timeText(index.fileTime) +
                                              " is not after the index at line " +
                                              std::to_string(lastLine) + " (" + timeText(lastTime) +
                                              ")"};
        }
        if (trackIndex != owner) beginTrack(trackIndex, index);
        const std::uint64_t byte =
            pieceByte + static_cast<std::uint64_t>(index.fileTime - pieceTime) * sectorBytes();
        if (byte >= extent.bytes) {
            const CueFile& f = sheet.files[static_cast<std::size_t>(file)];
            throw LayoutError{index.line, f.name + " holds " + std::to_string(extent.bytes) +
                                              " bytes, too short for " + indexName(index) + " " +
                                              timeText(index.fileTime)};
        }
        index.frame = base + index.fileTime;
        if (index.number == 1)
            sheet.tracks[static_cast<std::size_t>(trackIndex)].start = index.frame;
        lastTime = index.fileTime;
        lastLine = index.line;
    }

    void placeFile(int number, const CueFileLookup& lookup) {
        CueFile& f = sheet.files[static_cast<std::size_t>(number)];
        CueFileProbe probe = lookup(f.path, f.type);
        if (!probe) throw LayoutError{f.line, probe.error()};
        f.extent = *probe;
        file = number;
        extent = f.extent;
        pieceTime = 0;
        pieceByte = 0;
        lastTime = -1;
        bool any = false;
        for (std::size_t t = 0; t < sheet.tracks.size(); ++t) {
            for (CueIndex& index : sheet.tracks[t].indexes) {
                if (index.file != number) continue;
                placeIndex(static_cast<int>(t), index);
                any = true;
            }
        }
        if (!any && owner < 0) throw LayoutError{f.line, "FILE " + f.name + " holds no TRACK"};
        closeFile(f);
    }

    void closeFile(const CueFile& f) {
        const std::uint64_t rest = extent.bytes - std::min(extent.bytes, pieceByte);
        const std::uint64_t sectors = (rest + sectorBytes() - 1) / sectorBytes();
        if (sectors > static_cast<std::uint64_t>(kLastFrame)) throw tooLong(f.line);
        closePiece(pieceTime + static_cast<std::int64_t>(sectors));
        base += pieceTime;
        if (base > kLastFrame) throw tooLong(f.line);
    }

    static LayoutError tooLong(int line) {
        return LayoutError{line, "the disc would last longer than " + timeText(kLastFrame)};
    }

    void run(const CueFileLookup& lookup) {
        for (std::size_t f = 0; f < sheet.files.size(); ++f) placeFile(static_cast<int>(f), lookup);
        addSilence(0, track(owner).postgap);
        sheet.leadOut = base;
        if (sheet.leadOut > kLastFrame) throw tooLong(track(owner).line);
    }
};

}  // namespace

CueResult layOutCueSheet(CueSheet sheet, const std::string& sheetName,
                         const CueFileLookup& lookup) {
    sheet.spans.clear();
    try {
        Layout layout{sheet, 0, {}};
        layout.run(lookup);
    } catch (const LayoutError& error) {
        return Failure{cueError(sheetName, error.line, error.message)};
    }
    return sheet;
}

}  // namespace tondel::platform
