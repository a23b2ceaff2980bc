// The titles looked up for a disc, kept in $XDG_CACHE_HOME/tondel/discs/ (~/.cache when unset)
// as small CUE sheets: one file named by the disc's MusicBrainz ID ("<id>.cue") and a copy
// named by its freedb ID ("<id>.cue", eight hex digits), which a disc whose MusicBrainz ID is
// unknown to a file is found by. A person may edit one or write one by hand.
#pragma once

#include "platform/internal.h"

#include <optional>
#include <string>
#include <string_view>

#include "platform/cdrom/disc/disc.h"
#include "platform/cdrom/disc/disc_ids.h"
#include "platform/lookup/disc_titles.h"
#include "platform/result.h"

namespace tondel::platform {

// $XDG_CACHE_HOME/tondel/discs, or ~/.cache/tondel/discs when that variable is unset, empty
// or not absolute; empty when there is no home either.
std::string titleCacheFolder(const char* cacheHome, const char* home);
// The folder for this process's environment.
std::string userTitleCacheFolder();

// The sheet's text for the titles of `disc` (its tracks and their starts, so that it reads
// back as a sheet), with the IDs in REM lines.
std::string titleSheet(const Disc& disc, const DiscIds& ids, const CachedTitles& titles);
// The titles a sheet's text holds, and the MusicBrainz ID its REM DISCID line names ("" when
// none); nullopt when the text is no sheet the reader takes.
struct SheetTitles {
    CachedTitles titles;
    std::string musicBrainz;
};
std::optional<SheetTitles> titlesOfSheet(std::string_view text);

// The cached titles of the disc, read from `folder`: the file of its MusicBrainz ID, else
// that of its freedb ID unless that file names another disc's MusicBrainz ID (freedb IDs
// of different discs can be the same). Offline; nullopt when neither is there or readable.
std::optional<CachedTitles> cachedTitles(const DiscIds& ids, const std::string& folder);
std::optional<CachedTitles> cachedTitles(const DiscIds& ids);

// Writes the sheet into `folder` under both names, each atomically (a new file renamed
// over the old), creating the folders 0700; a link planted in the folder is replaced, never
// written through. Else the one line why.
Done storeTitles(const std::string& folder, const DiscIds& ids, const std::string& sheet);

}  // namespace tondel::platform
