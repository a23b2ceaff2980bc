// The disc record from the Disk Info and Track Info answers, Red Book addresses turned
// into absolute frames; the control byte's data bit marks a data track.
#include "platform/lookup/drive_toc.h"

namespace tondel::platform {

std::optional<Disc> driveTocDisc(Drive& drive) {
    DiskInfo disk;
    if (drive.diskInfo(disk) != DeviceError::None || disk.lowestTrack == 0 ||
        disk.highestTrack < disk.lowestTrack) {
        return std::nullopt;
    }
    const std::optional<std::int64_t> leadOut = redBookFrame(disk.leadOut);
    if (!leadOut) return std::nullopt;
    Disc disc;
    disc.firstTrack = disk.lowestTrack;
    disc.leadOut = *leadOut;
    for (int track = disk.lowestTrack; track <= disk.highestTrack; ++track) {
        TrackInfo info;
        if (drive.trackInfo(track, info) != DeviceError::None) return std::nullopt;
        const std::optional<std::int64_t> start = redBookFrame(info.start);
        if (!start) return std::nullopt;
        DiscTrack entry;
        entry.start = *start;
        entry.data = (info.control & 0x40) != 0;
        disc.tracks.push_back(entry);
    }
    return disc;
}

}  // namespace tondel::platform
