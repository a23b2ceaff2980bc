// Finding the file a CUE sheet's FILE line names when it is not where the line says: sheets
// are often written on another system, with the name in other letters ("ALBUM.BIN" for
// album.bin) or as a path there ("C:\Music\album.bin").
#pragma once

#include "platform/internal.h"

#include <string>

namespace tondel::platform {

struct SheetFilePlace {
    std::string path;   // where the file is, or the path as written when it is nowhere
    std::string found;  // when found by another name: that name, from the sheet's folder on
};

// Where the FILE `name` of a sheet in `sheetFolder` ("" or ending in "/") is: `written`
// (the name taken relative to the sheet's folder) when anything is there; else the name in
// the folder it names, its letters in any case; else a Windows path without a drive
// ("Disc 1\Track01.wav") read with "/"; else its base name (after the last "/" or "\")
// in the sheet's folder. Among several names in other letters, the first by name.
SheetFilePlace findSheetFile(const std::string& sheetFolder, const std::string& name,
                             const std::string& written);

}  // namespace tondel::platform
