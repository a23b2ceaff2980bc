// Opening a disc image by its file name's ending. A CUE sheet is read with our own reader,
// its files looked up beside it, by other letters or their base name if need be (a WAVE
// file's chunks walked to its samples); a sheet is read whole, but no more than a sheet can
// sensibly be long. An NRG is read by libcdio.
#include "platform/cdrom/image/disc_image.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "platform/argument_text.h"
#include "platform/cdrom/image/cue/cue_sheet.h"
#include "platform/cdrom/image/cue/sheet_file_search.h"
#include "platform/cdrom/image/image_audio.h"
#include "platform/cdrom/image/image_file.h"
#include "platform/cdrom/image/nrg/nrg_image.h"
#include "platform/cdrom/image/wave_file.h"

namespace tondel::platform {
namespace {

constexpr std::uint64_t kSheetBytesMax = 1 << 20;

std::string lowerEnding(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ending = path.substr(dot);
    for (char& c : ending) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ending;
}

ReadAt readerOf(const ImageFile& file) {
    return [&file](std::uint64_t offset, std::span<std::uint8_t> out) {
        return file.readAt(offset, out).value_or(0);
    };
}

CueFileProbe probeFile(const std::string& path, CueFileType type) {
    const auto file = ImageFile::open(path);
    if (!file) return file.failure();
    if (type == CueFileType::Wave) return walkWave(readerOf(*file), file->size(), path);
    return CueFileExtent{0, file->size()};
}

OpenedDisc failed(std::string error) {
    return Failure{std::move(error)};
}

// ".cue, .nrg, .iso or .bin": the endings this build reads.
std::string endingList() {
    const std::vector<std::string_view> kinds = imageKinds();
    std::string list;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        if (i > 0) list += i + 1 == kinds.size() ? " or " : ", ";
        list += "." + std::string(kinds[i]);
    }
    return list;
}

OpenedDisc discOf(const CueResult& result, const std::string& path, std::string fileNote = "") {
    if (!result) return failed(result.error());
    Disc disc = cueDisc(*result, path);
    disc.audio = std::make_shared<ImageAudio>(*result);
    disc.fileNote = std::move(fileNote);
    return std::optional<Disc>(std::move(disc));
}

// Each FILE looked for where the sheet puts it, else by another name; says which were found
// so, in one short line ("file album.bin found for ALBUM.BIN").
std::string findFiles(CueSheet& sheet, const std::string& sheetPath) {
    const std::string folder = sheetPath.substr(0, sheetPath.rfind('/') + 1);
    std::string note;
    int more = 0;
    for (CueFile& file : sheet.files) {
        SheetFilePlace place = findSheetFile(folder, file.name, file.path);
        file.path = std::move(place.path);
        if (place.found.empty()) continue;
        if (note.empty()) {
            note = "file " + argumentText(place.found) + " found for " + argumentText(file.name);
        } else {
            ++more;
        }
    }
    if (more > 0) note += " and " + std::to_string(more) + " more by other names";
    return note;
}

OpenedDisc openSheet(const std::string& path, const ImageFile& file) {
    const std::uint64_t size = file.size();
    if (size > kSheetBytesMax) return failed(path + ": too large for a CUE sheet");
    std::string text(static_cast<std::size_t>(size), '\0');
    const auto got =
        file.readAt(0, std::span(reinterpret_cast<std::uint8_t*>(text.data()), text.size()));
    if (!got) return failed(path + ": cannot be read");
    text.resize(*got);
    CueResult parsed = parseCueSheet(text, path);
    if (!parsed) return failed(parsed.error());
    std::string note = findFiles(*parsed, path);
    return discOf(layOutCueSheet(*std::move(parsed), path, probeFile), path, std::move(note));
}

// A file with no sheet: one data track of 2,048-byte (.iso) or 2,352-byte (.bin) sectors.
OpenedDisc openDataImage(const std::string& path, const ImageFile& file, CueTrackMode mode) {
    if (file.size() == 0) return failed(path + ": is empty");
    CueSheet sheet;
    sheet.files.push_back(CueFile{path, path, CueFileType::Binary, 0, {}});
    CueTrack track;
    track.mode = mode;
    track.indexes.push_back(CueIndex{1, 0, 0, 0, 0});
    sheet.tracks.push_back(std::move(track));
    return discOf(layOutCueSheet(std::move(sheet), path, probeFile), path);
}

}  // namespace

bool looksLikeImage(std::string_view value) {
    return value.find('/') != std::string_view::npos || value.find('.') != std::string_view::npos;
}

OpenedDisc openImage(const std::string& path) {
    const auto file = ImageFile::open(path);
    if (!file) return failed(file.error());
    const std::string ending = lowerEnding(path);
    if (ending == ".cue") return openSheet(path, *file);
    if (ending == ".nrg") return openNrgImage(path, *file);
    if (ending == ".iso") return openDataImage(path, *file, CueTrackMode::Mode1_2048);
    if (ending == ".bin") return openDataImage(path, *file, CueTrackMode::Mode1_2352);
    return failed(path + ": not a disc image this drive reads (" + endingList() + ")");
}

std::vector<std::string_view> imageKinds() {
    if (nrgImagesBuiltIn()) return {"cue", "nrg", "iso", "bin"};
    return {"cue", "iso", "bin"};
}

}  // namespace tondel::platform
