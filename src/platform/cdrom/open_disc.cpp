// Turning a --disc value into the disc it names: a built-in disc, or an image file.
#include "platform/cdrom/open_disc.h"

#include <algorithm>
#include <vector>

#include "platform/absolute_path.h"
#include "platform/argument_text.h"
#include "platform/cdrom/image/disc_image.h"
#include "platform/cdrom/virtual/builtin_discs.h"

namespace tondel::platform {

std::span<const std::string_view> discNames() {
    // Built on the first call and kept for the program's life, so the returned span stays valid.
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> all(builtInDiscNames().begin(), builtInDiscNames().end());
        all.push_back(kEmptyDisc);
        return all;
    }();
    return names;
}

bool isDiscName(std::string_view value) {
    return std::ranges::find(discNames(), value) != discNames().end();
}

std::string absoluteDisc(std::string_view value) {
    // Names are looked up first, or a built-in disc's name would be turned into a path.
    return isDiscName(value) ? std::string(value) : absolutePath(value);
}

// Names are tried before paths. "empty" succeeds with no disc inside, which callers must tell
// apart from a Failure; a value that is neither a name nor like an image is refused.
OpenedDisc openDisc(std::string_view value) {
    if (value == kEmptyDisc) return std::optional<Disc>();
    if (std::optional<Disc> disc = builtInDisc(value)) return disc;
    if (looksLikeImage(value)) return openImage(std::string(value));
    return Failure{"unknown disc '" + argumentText(value) + "'"};
}

}  // namespace tondel::platform
