// A laid-out CUE sheet as a disc: INDEX 01 is where a track starts, the index-0 area runs
// from its PREGAP silence or INDEX 00 on, and every mode but AUDIO is a data track. The
// codes (CATALOG, ISRC) keep no control a sheet may hold.
#include "platform/cdrom/image/cue/cue_sheet.h"

#include "platform/printable_text.h"

namespace tondel::platform {

Disc cueDisc(const CueSheet& sheet, std::string name) {
    Disc disc;
    disc.name = std::move(name);
    disc.firstTrack = sheet.tracks.empty() ? 1 : sheet.tracks.front().number;
    for (const CueTrack& track : sheet.tracks) {
        DiscTrack entry;
        entry.start = track.start;
        entry.data = track.mode != CueTrackMode::Audio;
        entry.pregapStart = track.pregapStart;
        entry.title = track.title;
        entry.performer = track.performer;
        entry.isrc = printableText(track.isrc);
        entry.copyPermitted = track.flags.copyPermitted;
        entry.fourChannel = track.flags.fourChannel;
        entry.preEmphasis = track.flags.preEmphasis;
        entry.serialCopy = track.flags.serialCopy;
        disc.tracks.push_back(std::move(entry));
    }
    disc.leadOut = sheet.leadOut;
    disc.title = sheet.title;
    disc.performer = sheet.performer;
    disc.catalog = printableText(sheet.catalog);
    disc.remarks = sheet.remarks;
    return disc;
}

}  // namespace tondel::platform
