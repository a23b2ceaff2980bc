// What `tondel-drive disc` prints of the disc in the drive, one fact a line: first
// "key: value" lines for the disc (what it is, its track count, lead-out, disc IDs, catalog
// number, title, performer), then a line a track of tab-separated fields: number, start (on
// the disc, lead-in counted), length, audio or data, then isrc=, title= and performer= where
// known. Values are printable UTF-8 without tabs, so a script can split them safely.
#pragma once

#include "platform/internal.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cdrom/disc/disc.h"
#include "platform/cdrom/disc/disc_titles.h"

namespace tondel::platform {

// No line is longer: a title beyond it is cut (at a character's end).
inline constexpr std::size_t kMaxReportLine = 2000;

// `what` names the disc: a built-in disc's name, an image's path or the drive's device.
std::vector<std::string> discReport(const Disc& disc, std::string_view what,
                                    const DiscTitles& titles);

}  // namespace tondel::platform
