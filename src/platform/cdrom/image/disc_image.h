// Disc images a virtual drive can hold: a CUE sheet with its files, an NRG image, or a
// plain .iso or .bin with no sheet (a disc of one data track).
#pragma once

#include "platform/internal.h"

#include <string>
#include <string_view>
#include <vector>

#include "platform/cdrom/open_disc.h"

namespace tondel::platform {

// Whether a --disc value is taken for an image file: it holds a "/" or a ".".
bool looksLikeImage(std::string_view value);

// The disc in the image at `path`, or a one-line error that names the file (and for a
// sheet the line).
OpenedDisc openImage(const std::string& path);

// The kinds of image openImage reads, by their file endings without the dot ("cue", ...).
std::vector<std::string_view> imageKinds();

}  // namespace tondel::platform
