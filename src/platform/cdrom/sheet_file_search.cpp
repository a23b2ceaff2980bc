// A sheet's FILE looked for as written, then by its name in any case, then by its base
// name: the fall-backs a sheet written on another system needs. Only names are compared;
// the file found is opened and checked as any other.
#include "platform/cdrom/sheet_file_search.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <system_error>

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

// `leaf` in `folder`, as written or in other letters.
std::optional<std::string> inFolder(const std::string& folder, const std::string& leaf) {
    if (leaf.empty() || leaf == "." || leaf == "..") return std::nullopt;
    if (exists(folder + leaf)) return leaf;
    return leafInAnyCase(folder, leaf);
}

}  // namespace

SheetFilePlace findSheetFile(const std::string& sheetFolder, const std::string& name,
                             const std::string& written) {
    if (exists(written)) return SheetFilePlace{written, ""};
    // The name's own folder, as written, then the name's last part in any case.
    const auto slash = written.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : written.substr(0, slash + 1);
    const std::string leaf = written.substr(folder.size());
    if (std::optional<std::string> found = leafInAnyCase(folder, leaf)) {
        return SheetFilePlace{folder + *found, *found};
    }
    const auto cut = name.find_last_of("/\\");
    if (cut == std::string::npos) return SheetFilePlace{written, ""};
    if (std::optional<std::string> found = inFolder(sheetFolder, name.substr(cut + 1))) {
        return SheetFilePlace{sheetFolder + *found, *found};
    }
    return SheetFilePlace{written, ""};
}

}  // namespace tondel::platform
