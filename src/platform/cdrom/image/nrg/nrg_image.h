// NRG images (Nero's format) opened through libcdio: the footer checked first, then the
// tracks, audio or data, their index-0 areas where the image records them, the lead-out
// and the CD-Text titles read into a Disc whose audio libcdio reads. A build without
// libcdio says so.
#pragma once

#include "platform/internal.h"

#include <string>

#include "platform/cdrom/image/image_file.h"
#include "platform/cdrom/open_disc.h"

namespace tondel::platform {

// Whether this build reads NRG images (it has libcdio).
bool nrgImagesBuiltIn();

// The disc in the NRG image `file` at `path`, or one line naming the file and what is wrong.
OpenedDisc openNrgImage(const std::string& path, const ImageFile& file);

}  // namespace tondel::platform
