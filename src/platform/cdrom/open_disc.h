// What a --disc value puts in the drive: a built-in disc by name, a disc image file (a
// value with a "/" or a "."), or no disc ("empty").
// The command line's set-up and the drive's front panel both open discs through here, so a
// new kind of disc (an image file, say) is added in this one place.
#pragma once

#include "platform/internal.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/cdrom/disc/disc.h"
#include "platform/result.h"

namespace tondel::platform {

// The disc the value names (nullopt: no disc at all, "empty"), or the one line why it
// could not be opened.
using OpenedDisc = Result<std::optional<Disc>>;

OpenedDisc openDisc(std::string_view value);

// Whether a value names a disc openDisc accepts without looking further (a built-in name or
// "empty"), and those names listed for a message: "demo, data, ... or empty".
bool isDiscName(std::string_view value);
std::span<const std::string_view> discNames();

// The value as the drive's process (whose working folder is "/") must see it: a name as it
// is, an image's path made absolute.
std::string absoluteDisc(std::string_view value);

}  // namespace tondel::platform
