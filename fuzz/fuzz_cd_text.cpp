// Fuzz target: any bytes as a drive's CD-Text packs. Read into a disc of up to 99 tracks,
// every title and performer must come out as clean text (cleaning it again changes
// nothing); each block read from them must pack again into packs that read back to the
// same strings, the empty ones held by blanks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "platform/cdrom/hardware/cd_text.h"
#include "platform/cdrom/hardware/cd_text_packs.h"

using namespace tondel::platform;

namespace {

void checkClean(const std::string& text) {
    if (cleanDiscText(text) != text) std::abort();
}

void checkRepacked(const TextBlock& block) {
    const std::optional<TextBlock> again = readTextBlock(packedAlone(block), 0);
    if (!again) std::abort();
    for (const auto& [key, value] : block.fields) {
        const auto found = again->fields.find(key);
        const bool packed =
            key.second == 0 || (key.second >= block.firstTrack && key.second <= block.lastTrack);
        if (packed && (found == again->fields.end() || found->second != value)) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> packs(data, size);
    Disc disc;
    disc.tracks.resize(size > 0 ? 1 + data[0] % 99 : 1);
    applyCdText(packs, size > 1 && (data[1] & 1) != 0 ? "ja" : "en", disc);
    checkClean(disc.title);
    checkClean(disc.performer);
    for (const DiscTrack& track : disc.tracks) {
        checkClean(track.title);
        checkClean(track.performer);
    }
    for (int block = 0; block < 8; ++block) {
        if (const std::optional<TextBlock> read = readTextBlock(packs, block)) checkRepacked(*read);
    }
    return 0;
}
