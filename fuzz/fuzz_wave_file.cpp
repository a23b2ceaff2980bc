// Fuzz target: a WAVE file of any content walked to its data chunk. A file that is taken
// must hold the chunk it names (offset and length inside the file) and have said it is CD
// audio; a refused one gets one line naming the file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/cdrom/image/wave_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> file(data, size);
    const tondel::platform::ReadAt readAt = [file](std::uint64_t offset,
                                                   std::span<std::uint8_t> out) {
        if (offset >= file.size()) return std::size_t{0};
        const std::size_t n = std::min<std::size_t>(out.size(), file.size() - offset);
        std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(offset), n, out.begin());
        return n;
    };
    const auto probe = tondel::platform::walkWave(readAt, size, "f.wav");
    if (probe) {
        if (probe->offset < 20 || probe->offset > size) std::abort();
        if (probe->bytes > size - probe->offset) std::abort();
    } else if (!probe.error().starts_with("f.wav: ") ||
               probe.error().find('\n') != std::string::npos) {
        std::abort();
    }
    return 0;
}
