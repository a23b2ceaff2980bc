// Fuzz target: an NRG image of any content, written to a file and opened: the footer check
// refuses it in one line naming the file, or libcdio reads it, which must neither crash nor
// free or read outside its buffers, and must give a disc a drive can hold (1 to 99 tracks,
// each after the one before, the lead-out after the last and within 100 minutes) whose
// audio reads at every track's start, or else one line naming the file.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/cdrom/open_disc.h"

namespace {

bool oneLine(const std::string& text) {
    return !text.empty() &&
           std::ranges::none_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

void checkOpened(const std::string& path) {
    const tondel::platform::OpenedDisc opened = tondel::platform::openDisc(path);
    if (!opened.ok()) {
        if (!opened.error().starts_with(path + ": ") || !oneLine(opened.error())) std::abort();
        return;
    }
    const tondel::platform::Disc& disc = **opened;
    if (disc.tracks.empty() || disc.tracks.size() > 99 || disc.audio == nullptr) std::abort();
    std::int64_t previous = -1;
    for (const tondel::platform::DiscTrack& track : disc.tracks) {
        if (track.start <= previous) std::abort();
        previous = track.start;
    }
    if (disc.leadOut <= previous || disc.leadOut > 100 * 60 * 75) std::abort();
    std::vector<std::uint8_t> sector(tondel::platform::kSectorBytes);
    for (const tondel::platform::DiscTrack& track : disc.tracks) {
        disc.audio->read(track.start, sector);
        disc.audio->read(track.start - 1, sector);
    }
    disc.audio->read(disc.leadOut - 1, sector);
}

const std::string& imagePath() {
    static const std::string path = "/tmp/fuzz-nrg-" + std::to_string(::getpid()) + ".nrg";
    static const bool removedAtExit = std::atexit([] { ::unlink(imagePath().c_str()); }) == 0;
    (void)removedAtExit;
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = imagePath();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    checkOpened(path);
    return 0;
}
