// A sheet's FILE looked for as written, then by its name in any case, then as a Windows
// path, then by its base name: the fall-backs a sheet written on another system needs.
// Only names are compared; the file found is opened and checked as any other.
#include "platform/cdrom/image/cue/sheet_file_search.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

namespace tondel::platform {
namespace {

namespace fs = std::filesystem;

// Whether anything has the name, a dangling link too: what is there is the user's to mend.
bool exists(const std::string& path) {
    std::error_code ignored;
    const fs::file_type type = fs::symlink_status(path, ignored).type();
    return type != fs::file_type::not_found && type != fs::file_type::none;
}

bool sameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The name in `folder` ("" for the current one) that is `leaf` in other letters, the
// first by name when there are several.
std::optional<std::string> leafInAnyCase(const std::string& folder, const std::string& leaf) {
    std::error_code error;
    fs::directory_iterator entries(folder.empty() ? "." : folder, error);
    std::optional<std::string> best;
    for (const fs::directory_iterator end; !error && entries != end; entries.increment(error)) {
        const std::string name = entries->path().filename().string();
        if (sameIgnoringCase(name, leaf) && (!best || name < *best)) best = name;
    }
    return best;
}

// `path` split after its last "/": the folder ("" or ending in "/") and the name in it.
struct Split {
    std::string folder;
    std::string leaf;
};

Split split(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return Split{"", path};
    return Split{path.substr(0, slash + 1), path.substr(slash + 1)};
}

// The path of `leaf` in `folder`, as written or in other letters.
std::optional<std::string> lookIn(const Split& place) {
    if (place.leaf.empty() || place.leaf == "." || place.leaf == "..") return std::nullopt;
    if (exists(place.folder + place.leaf)) return place.folder + place.leaf;
    if (auto found = leafInAnyCase(place.folder, place.leaf)) return place.folder + *found;
    return std::nullopt;
}

// A Windows path that names no drive ("Disc 1\Track01.wav"), read with "/".
std::optional<std::string> relativeWindowsPath(const std::string& name) {
    if (name.find('\\') == std::string::npos) return std::nullopt;
    if (name.front() == '\\' || name.front() == '/' || (name.size() > 1 && name[1] == ':')) {
        return std::nullopt;
    }
    std::string path = name;
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

}  // namespace

SheetFilePlace findSheetFile(const std::string& sheetFolder, const std::string& name,
                             const std::string& written) {
    if (name.empty() || exists(written)) return SheetFilePlace{written, ""};
    std::vector<Split> places = {split(written)};
    if (const auto path = relativeWindowsPath(name)) places.push_back(split(sheetFolder + *path));
    const std::size_t cut = name.find_last_of("/\\");
    if (cut != std::string::npos) places.push_back(Split{sheetFolder, name.substr(cut + 1)});
    for (const Split& place : places) {
        if (const auto found = lookIn(place)) {
            const bool beside = found->compare(0, sheetFolder.size(), sheetFolder) == 0;
            return SheetFilePlace{*found, beside ? found->substr(sheetFolder.size()) : *found};
        }
    }
    return SheetFilePlace{written, ""};
}

}  // namespace tondel::platform
