/*
 * Turns the disc's layout into the structures a drive answers with, and holds no state of its own.
 * Frame numbers go through redBookAddress, either whole as an address or split by msf into minute,
 * second and frame. A Q position comes either from locate, which needs the disc, or by shifting an
 * earlier answer, which needs only that answer.
 */
#include "platform/cdrom/disc/disc_answers.h"

namespace tondel::platform {
namespace {

// Tens go in the high nibble and units in the low one, so 42 becomes 0x42; this holds for 0 to 99
// only.
std::uint8_t bcd(int value) {
    return static_cast<std::uint8_t>((value / 10) << 4 | value % 10);
}

Msf msf(std::int64_t frames) {
    const std::uint32_t address = redBookAddress(frames);
    return Msf{static_cast<std::uint8_t>(address >> 16), static_cast<std::uint8_t>(address >> 8),
               static_cast<std::uint8_t>(address)};
}

std::int64_t framesOf(const Msf& time) {
    return msfFrames(time.minute, time.second, time.frame);
}

}  // namespace

DiskInfo diskInfoOf(const Disc& disc) {
    DiskInfo info;
    info.lowestTrack = static_cast<std::uint8_t>(disc.firstTrack);
    info.highestTrack = static_cast<std::uint8_t>(lastTrackNumber(disc));
    info.leadOut = redBookAddress(disc.leadOut);
    return info;
}

std::optional<TrackInfo> trackInfoOf(const Disc& disc, int track) {
    const DiscTrack* found = discTrack(disc, track);
    if (found == nullptr) return std::nullopt;
    TrackInfo info;
    info.start = redBookAddress(found->start);
    info.control = found->data ? kControlData : kControlAudio;
    return info;
}

QChannelInfo qChannelAt(const Disc& disc, std::int64_t frame) {
    const SubchannelPosition at = locate(disc, frame);
    QChannelInfo info;
    info.controlAdr = at.data ? kControlData : kControlAudio;
    // locate gives track 0 in the lead-out, which is reported as AAh, not as BCD.
    info.track = at.track == 0 ? kLeadOutTrack : bcd(at.track);
    info.index = bcd(at.index);
    info.trackTime = msf(at.relative);
    info.discTime = msf(frame);
    return info;
}

// The shift may be negative. With 25 frames moved, a track time of 75 frames becomes 100, or 50 in
// index 0.
QChannelInfo qChannelMovedTo(const QChannelInfo& info, std::int64_t frame) {
    const std::int64_t moved = frame - framesOf(info.discTime);
    const std::int64_t relative = framesOf(info.trackTime);
    QChannelInfo there = info;
    there.trackTime = msf(info.index == 0 ? relative - moved : relative + moved);
    there.discTime = msf(frame);
    return there;
}

std::int64_t firstTrackStart(const Disc& disc) {
    return disc.tracks.empty() ? 0 : disc.tracks.front().start;
}

}  // namespace tondel::platform
