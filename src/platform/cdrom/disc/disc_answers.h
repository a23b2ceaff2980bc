// What a drive answers about the disc it holds and a frame of it, the same for every drive
// that knows its disc's layout: the disc's tracks and lead-out, a track's start and kind,
// and the Q sub-channel at a frame (track and index in BCD, the times in binary).
#pragma once

#include "platform/internal.h"

#include <cstdint>
#include <optional>

#include "platform/cdrom/disc/disc.h"
#include "platform/cdrom/drive.h"

namespace tondel::platform {

DiskInfo diskInfoOf(const Disc& disc);
// nullopt: the disc has no such track.
std::optional<TrackInfo> trackInfoOf(const Disc& disc, int track);
QChannelInfo qChannelAt(const Disc& disc, std::int64_t frame);
// The Q sub-channel at `frame`, from what it said at another frame of the same track and
// index: both times move on, but inside an index 0 pregap the track time counts down.
QChannelInfo qChannelMovedTo(const QChannelInfo& info, std::int64_t frame);
// Where the disc's first track begins: where a drive's pickup rests.
std::int64_t firstTrackStart(const Disc& disc);

}  // namespace tondel::platform
