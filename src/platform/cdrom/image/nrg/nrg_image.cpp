// An NRG image's table of contents as libcdio reads it. libcdio numbers sectors from the
// first track's INDEX 01 (00:02:00); its track addresses (LBAs) are already our absolute
// frames. Its log is captured before the first call, so that nothing reaches the terminal.
#include "platform/cdrom/image/nrg/nrg_image.h"

#include <vector>

#include "platform/cdrom/cdio_log.h"
#include "platform/cdrom/image/nrg/nrg_audio.h"
#include "platform/cdrom/image/nrg/nrg_footer.h"
#include "platform/printable_text.h"

namespace tondel::platform {
namespace {

OpenedDisc failed(std::string error) {
    return Failure{std::move(error)};
}

#ifdef TONDEL_HAVE_CDIO

constexpr std::int64_t kDiscFramesMax = msfFrames(100, 0, 0);

// The track's index-0 area when libcdio records one (a disc-at-once image): it begins
// before the track and after the previous track's start.
std::optional<std::int64_t> pregapOf(CdIo_t* cdio, track_t track, std::int64_t start,
                                     std::int64_t previousStart) {
    const lba_t pregap = cdio_get_track_pregap_lba(cdio, track);
    if (pregap == CDIO_INVALID_LBA || pregap >= start || pregap <= previousStart) {
        return std::nullopt;
    }
    return pregap;
}

// The tracks and lead-out of an opened image, or what makes them no disc.
std::string readToc(CdIo_t* cdio, Disc& disc, std::vector<AudioRange>& audio) {
    const track_t first = cdio_get_first_track_num(cdio);
    const track_t count = cdio_get_num_tracks(cdio);
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0) {
        return "libcdio finds no tracks in it";
    }
    if (first + count - 1 > 99) return "more than 99 tracks";
    disc.firstTrack = first;
    std::int64_t previous = -1;
    for (int number = first; number < first + count; ++number) {
        const auto track = static_cast<track_t>(number);
        const lba_t start = cdio_get_track_lba(cdio, track);
        if (start == CDIO_INVALID_LBA || start <= previous) {
            return "track " + std::to_string(number) + " does not start after the one before";
        }
        DiscTrack entry;
        entry.start = start;
        entry.data = cdio_get_track_format(cdio, track) != TRACK_FORMAT_AUDIO;
        entry.pregapStart = pregapOf(cdio, track, start, previous);
        entry.copyPermitted = cdio_get_track_copy_permit(cdio, track) == CDIO_TRACK_FLAG_TRUE;
        entry.preEmphasis = cdio_get_track_preemphasis(cdio, track) == CDIO_TRACK_FLAG_TRUE;
        entry.fourChannel = cdio_get_track_channels(cdio, track) == 4;
        disc.tracks.push_back(std::move(entry));
        previous = start;
    }
    const lba_t leadOut = cdio_get_track_lba(cdio, CDIO_CDROM_LEADOUT_TRACK);
    if (leadOut == CDIO_INVALID_LBA || leadOut <= previous || leadOut > kDiscFramesMax) {
        return "its lead-out does not follow its last track within 100 minutes";
    }
    disc.leadOut = leadOut;
    for (std::size_t i = 0; i < disc.tracks.size(); ++i) {
        if (disc.tracks[i].data) continue;
        const std::int64_t end = i + 1 < disc.tracks.size() ? disc.tracks[i + 1].start : leadOut;
        audio.push_back(AudioRange{disc.tracks[i].start, end});
    }
    return "";
}

// libcdio's CD-Text reader tried on a copy of the packs, in a CD-Text object of its own.
bool cdioReadsCdText(std::span<const std::uint8_t> packs) {
    std::vector<std::uint8_t> copy(packs.begin(), packs.end());
    cdtext_t* cdText = cdtext_init();
    if (cdText == nullptr) return false;
    const bool read = cdtext_data_init(cdText, copy.data(), copy.size()) == 0;
    cdtext_destroy(cdText);  // frees the object too
    return read;
}

std::string cdTextField(const cdtext_t* cdText, cdtext_field_t field, int track) {
    const char* text = cdtext_get_const(cdText, field, static_cast<track_t>(track));
    return text == nullptr ? std::string() : std::string(text);
}

// The disc's and the tracks' titles and performers from the image's CD-Text, if it has any
// (libcdio gives them as UTF-8).
void readCdText(CdIo_t* cdio, Disc& disc) {
    const cdtext_t* cdText = cdio_get_cdtext(cdio);
    if (cdText == nullptr) return;
    disc.title = cdTextField(cdText, CDTEXT_FIELD_TITLE, 0);
    disc.performer = cdTextField(cdText, CDTEXT_FIELD_PERFORMER, 0);
    for (std::size_t i = 0; i < disc.tracks.size(); ++i) {
        const int track = disc.firstTrack + static_cast<int>(i);
        disc.tracks[i].title = cdTextField(cdText, CDTEXT_FIELD_TITLE, track);
        disc.tracks[i].performer = cdTextField(cdText, CDTEXT_FIELD_PERFORMER, track);
    }
}

// libcdio reads no track flags from an NRG: the pre-emphasis bit comes from the footer.
void markPreEmphasis(const NrgFooterFacts& facts, Disc& disc) {
    for (std::size_t i = 0; i < disc.tracks.size() && i < facts.controls.size(); ++i) {
        DiscTrack& track = disc.tracks[i];
        track.preEmphasis = track.preEmphasis || (!track.data && (facts.controls[i] & 0x1) != 0);
    }
}

// A code libcdio hands out as text of its own, freed here; controls left out.
std::string takenCode(char* text) {
    if (text == nullptr) return "";
    std::string code = printableText(text);
    cdio_free(text);
    return code;
}

// The catalog number (MCN) and the tracks' ISRCs a disc-at-once image carries.
void readCodes(CdIo_t* cdio, Disc& disc) {
    disc.catalog = takenCode(cdio_get_mcn(cdio));
    for (std::size_t i = 0; i < disc.tracks.size(); ++i) {
        const auto track = static_cast<track_t>(disc.firstTrack + static_cast<int>(i));
        disc.tracks[i].isrc = takenCode(cdio_get_track_isrc(cdio, track));
    }
}

OpenedDisc openChecked(const std::string& path, const NrgFooterFacts& facts) {
    captureCdioLog();
    clearCdioLog();
    if (!cdio_is_nrg(path.c_str())) return failed(path + ": libcdio does not read it as an NRG");
    CdioHandle cdio(cdio_open(path.c_str(), DRIVER_NRG));
    if (!cdio) {
        const std::string said = lastCdioLogMessage();
        return failed(path + ": libcdio cannot read it" + (said.empty() ? "" : " (" + said + ")"));
    }
    Disc disc;
    disc.name = path;
    std::vector<AudioRange> audio;
    if (std::string wrong = readToc(cdio.get(), disc, audio); !wrong.empty()) {
        return failed(path + ": " + wrong);
    }
    readCdText(cdio.get(), disc);
    markPreEmphasis(facts, disc);
    readCodes(cdio.get(), disc);
    disc.audio = std::make_shared<NrgAudio>(std::move(cdio), std::move(audio));
    return std::optional<Disc>(std::move(disc));
}

#endif  // TONDEL_HAVE_CDIO

}  // namespace

bool nrgImagesBuiltIn() {
#ifdef TONDEL_HAVE_CDIO
    return true;
#else
    return false;
#endif
}

OpenedDisc openNrgImage(const std::string& path, const ImageFile& file) {
#ifdef TONDEL_HAVE_CDIO
    const ReadAt readAt = [&file](std::uint64_t offset, std::span<std::uint8_t> out) {
        return file.readAt(offset, out).value_or(0);
    };
    captureCdioLog();
    NrgFooterFacts facts;
    if (std::string wrong = checkNrgFooter(readAt, file.size(), cdioReadsCdText, &facts);
        !wrong.empty()) {
        return failed(path + ": " + wrong);
    }
    return openChecked(path, facts);
#else
    (void)file;
    return failed(path + ": NRG images are not built in (this tondel was built without libcdio)");
#endif
}

}  // namespace tondel::platform
