// libcdio's cdda reader on a handle of the reader's own (libcdio handles are not safe to
// share between threads). Every read of the device, plain or paranoia's, goes through
// readCarefully: the cdda reader's own read of a run is tried first, and where it stops
// short the sector it stops at is silence. Paranoia so gets the same silence at each try of
// a bad sector and settles, where a read error would otherwise keep it re-reading for ever.
// The disc's state comes from the kernel's CD-ROM ioctls on a descriptor of our own.
#include "platform/cdrom/hardware/cdda_source.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "platform/audio/disc_audio.h"
#include "platform/cdrom/cdio_log.h"
#include "platform/cdrom/hardware/node_access.h"

#ifdef TONDEL_HAVE_CDIO
#include <cdio/cdio.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>
#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace tondel::platform {

#ifndef TONDEL_HAVE_CDIO

Result<std::unique_ptr<ReadAheadSource>> openCddaSource(const CddaSettings& settings) {
    return Failure{settings.device + ": hardware drives are not built in (no libcdio)"};
}

#else

namespace {

constexpr std::int64_t kLeadInFrames = 150;  // the absolute frame of LBA 0
// Paranoia's own tries of a block whose reads disagree, before it gives up on it.
constexpr int kParanoiaRetries = 3;
// Paranoia checks a sector by reading its neighbourhood until two reads agree with what it
// already holds. Where they never can (a sector that read once and fails now, or everything
// after the disc has gone) it reads on for ever. Past this many reads for one sector it is
// read without checks.
constexpr long kParanoiaReadsPerSector = 64;
constexpr int kParanoiaMode = PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP;
// Sectors remembered as unreadable, so that they are not tried again.
constexpr std::size_t kRememberedUnreadable = 4096;

using ReadAudio = long (*)(cdrom_drive_t*, void*, lsn_t, long);

// The sector `offset` sectors after `lsn`: offsets count sectors of a run, which fits in lsn_t.
lsn_t after(lsn_t lsn, long offset) {
    return static_cast<lsn_t>(lsn + offset);
}

struct AudioSpan {
    lsn_t first = 0;
    lsn_t last = 0;  // inclusive
};

class CddaSource;
// The source whose thread is reading now: the cdda reader's read hook has no context.
thread_local CddaSource* tReading = nullptr;

class CddaSource final : public ReadAheadSource {
  public:
    CddaSource(int statusFd, CdIo_t* cdio, cdrom_drive_t* drive, CddaReadMode mode);
    ~CddaSource() override;
    CddaSource(const CddaSource&) = delete;
    CddaSource& operator=(const CddaSource&) = delete;

    bool readSectors(std::int64_t first, std::span<std::uint8_t> out,
                     std::span<std::uint8_t> unreadable) override;
    void cancel() override { cancelled_ = true; }

    static long hookedRead(cdrom_drive_t* drive, void* buffer, lsn_t begin, long sectors);

  private:
    const AudioSpan* spanOf(lsn_t lsn) const;
    long readRun(lsn_t first, long count, std::uint8_t* out);
    long readPlain(lsn_t first, long count, std::uint8_t* out);
    long readParanoia(lsn_t first, long count, std::uint8_t* out);
    void limitParanoia();
    long readCarefully(std::uint8_t* out, lsn_t begin, long sectors);
    bool readRunOrEachSector(std::uint8_t* out, lsn_t first, long count);
    long readableRun(lsn_t begin, long sectors) const;
    void markUnreadable(lsn_t lsn);
    void noteFailure();
    bool discPresent() const;
    bool mediaChanged() const;

    const int statusFd_;
    CdIo_t* const cdio_;
    cdrom_drive_t* const drive_;
    cdrom_paranoia_t* paranoia_ = nullptr;
    ReadAudio originalRead_ = nullptr;
    std::vector<AudioSpan> audio_;
    std::set<lsn_t> unreadable_;
    lsn_t paranoiaAt_ = -1;   // the sector paranoia reads next; -1: to be sought
    long paranoiaReads_ = 0;  // device reads for the sector paranoia is on
    bool paranoiaChecks_ = true;
    bool gone_ = false;
    std::atomic<bool> cancelled_{false};
};

void noParanoiaReport(long /*position*/, paranoia_cb_mode_t /*what*/) {}

CddaSource::CddaSource(int statusFd, CdIo_t* cdio, cdrom_drive_t* drive, CddaReadMode mode)
    : statusFd_(statusFd), cdio_(cdio), drive_(drive) {
    for (track_t track = 1; track <= cdio_cddap_tracks(drive_); ++track) {
        if (cdio_cddap_track_audiop(drive_, track) != 1) continue;
        audio_.push_back({cdio_cddap_track_firstsector(drive_, track),
                          cdio_cddap_track_lastsector(drive_, track)});
    }
    originalRead_ = drive_->read_audio;
    drive_->read_audio = hookedRead;
    // A failing run is read again sector by sector here; the reader's own retries would
    // send the whole run again several times first.
    drive_->error_retry = 0;
    if (mode == CddaReadMode::Paranoia) {
        paranoia_ = cdio_paranoia_init(drive_);
        cdio_paranoia_modeset(paranoia_, kParanoiaMode);
    }
}

CddaSource::~CddaSource() {
    if (paranoia_ != nullptr) cdio_paranoia_free(paranoia_);
    drive_->read_audio = originalRead_;
    cdio_cddap_close_no_free_cdio(drive_);
    cdio_destroy(cdio_);
    ::close(statusFd_);
}

const AudioSpan* CddaSource::spanOf(lsn_t lsn) const {
    for (const AudioSpan& span : audio_) {
        if (lsn >= span.first && lsn <= span.last) return &span;
    }
    return nullptr;
}

bool CddaSource::readSectors(std::int64_t first, std::span<std::uint8_t> out,
                             std::span<std::uint8_t> unreadable) {
    tReading = this;
    std::ranges::fill(out, std::uint8_t{0});
    const auto count = static_cast<std::int64_t>(unreadable.size());
    for (std::int64_t i = 0; i < count && !gone_ && !cancelled_;) {
        const auto lsn = static_cast<lsn_t>(first + i - kLeadInFrames);
        const AudioSpan* span = spanOf(lsn);
        if (span == nullptr) {
            ++i;  // before the disc, a data track or past its end: silence
            continue;
        }
        const long run = std::min<long>(count - i, span->last - lsn + 1);
        const long got =
            readRun(lsn, run, out.data() + i * static_cast<std::int64_t>(kSectorBytes));
        for (long k = 0; k < run; ++k) {
            unreadable[i + k] = k >= got || unreadable_.contains(after(lsn, k)) ? 1 : 0;
        }
        i += run;
    }
    tReading = nullptr;
    // A disc put in since the last read may already have been read from: none of it counts.
    if (!gone_ && mediaChanged()) gone_ = true;
    return !gone_;
}

// Reads `count` audio sectors; returns how many of them were read (the rest is silence).
long CddaSource::readRun(lsn_t first, long count, std::uint8_t* out) {
    const long got =
        paranoia_ != nullptr ? readParanoia(first, count, out) : readPlain(first, count, out);
    if constexpr (std::endian::native == std::endian::big) {
        for (long i = 0; i + 1 < got * static_cast<long>(kSectorBytes); i += 2) {
            std::swap(out[i], out[i + 1]);
        }
    }
    // What could not be read is silence, whatever the reader made of it.
    for (long i = 0; i < count; ++i) {
        if (i >= got || unreadable_.contains(after(first, i))) {
            std::memset(out + i * kSectorBytes, 0, kSectorBytes);
        }
    }
    return got;
}

long CddaSource::readPlain(lsn_t first, long count, std::uint8_t* out) {
    // The cdda reader reads at most its own batch size at a time.
    long done = 0;
    while (done < count && !gone_ && !cancelled_) {
        const long got =
            cdio_cddap_read(drive_, out + done * kSectorBytes, after(first, done), count - done);
        if (got <= 0) break;
        done += got;
    }
    return done;
}

long CddaSource::readParanoia(lsn_t first, long count, std::uint8_t* out) {
    if (paranoiaAt_ != first) cdio_paranoia_seek(paranoia_, first, SEEK_SET);
    paranoiaAt_ = -1;
    long done = 0;
    for (; done < count && !gone_ && !cancelled_; ++done) {
        paranoiaReads_ = 0;
        const std::int16_t* samples =
            cdio_paranoia_read_limited(paranoia_, noParanoiaReport, kParanoiaRetries);
        if (!paranoiaChecks_ && !gone_ && !cancelled_) {
            cdio_paranoia_modeset(paranoia_, kParanoiaMode);
            paranoiaChecks_ = true;
        }
        if (samples == nullptr) return done;
        std::memcpy(out + done * kSectorBytes, samples, kSectorBytes);
    }
    if (done == count) paranoiaAt_ = after(first, count);
    return done;
}

long CddaSource::hookedRead(cdrom_drive_t* drive, void* buffer, lsn_t begin, long sectors) {
    CddaSource* self = tReading;
    if (self == nullptr || self->drive_ != drive) return -1;
    if (self->paranoia_ != nullptr) self->limitParanoia();
    if (buffer == nullptr) {
        // Paranoia reads without a buffer to move the drive's head (and empty its cache).
        return self->gone_ || self->cancelled_
                   ? sectors
                   : self->originalRead_(drive, nullptr, begin, sectors);
    }
    return self->readCarefully(static_cast<std::uint8_t*>(buffer), begin, sectors);
}

// Called for each device read paranoia makes: a read that is to end (the reader closing,
// the disc gone) or that has gone on too long is finished without paranoia's checks, which
// is the only way out of a paranoia read once it has begun.
void CddaSource::limitParanoia() {
    ++paranoiaReads_;
    if (!paranoiaChecks_) return;
    if (gone_ || cancelled_ || paranoiaReads_ > kParanoiaReadsPerSector) {
        cdio_paranoia_modeset(paranoia_, PARANOIA_MODE_DISABLE);
        paranoiaChecks_ = false;
    }
}

long CddaSource::readCarefully(std::uint8_t* out, lsn_t begin, long sectors) {
    for (long done = 0; done < sectors && !gone_ && !cancelled_;) {
        const lsn_t lsn = after(begin, done);
        const long run = readableRun(lsn, sectors - done);
        if (run > 0 && readRunOrEachSector(out + done * kSectorBytes, lsn, run)) {
            done += run;
            continue;
        }
        // Known not to read: silence, at once.
        std::memset(out + done * kSectorBytes, 0, kSectorBytes);
        ++done;
    }
    if (gone_ || cancelled_) std::memset(out, 0, sectors * kSectorBytes);
    return sectors;
}

// Reads a run whole, or where that fails sector by sector, so that only the sectors that
// will not read are lost. False when the first sector is one of them.
bool CddaSource::readRunOrEachSector(std::uint8_t* out, lsn_t first, long count) {
    if (originalRead_(drive_, out, first, count) == count) return true;
    for (long i = 0; i < count && !gone_ && !cancelled_; ++i) {
        std::uint8_t* at = out + i * kSectorBytes;
        if (count > 1 && originalRead_(drive_, at, after(first, i), 1) == 1) continue;
        std::memset(at, 0, kSectorBytes);
        markUnreadable(after(first, i));
        noteFailure();
    }
    return !unreadable_.contains(first);
}

// How many sectors from `begin` on may be tried before one known to be unreadable.
long CddaSource::readableRun(lsn_t begin, long sectors) const {
    const auto next = unreadable_.lower_bound(begin);
    if (next == unreadable_.end()) return sectors;
    return std::min<long>(sectors, *next - begin);
}

void CddaSource::markUnreadable(lsn_t lsn) {
    if (unreadable_.size() < kRememberedUnreadable) unreadable_.insert(lsn);
}

// However many sectors fail, a scratch is silence and the play goes on: only the drive
// itself says that the disc has gone.
void CddaSource::noteFailure() {
    if (!discPresent() || mediaChanged()) gone_ = true;
}

bool CddaSource::discPresent() const {
    const int status = ::ioctl(statusFd_, CDROM_DRIVE_STATUS, CDSL_CURRENT);
    return status != CDS_TRAY_OPEN && status != CDS_NO_DISC;
}

// The kernel's media-changed flag is the drive's, not this descriptor's: whoever asks first
// takes it. The drive learns of a change the reader took through discChanged().
bool CddaSource::mediaChanged() const {
    return ::ioctl(statusFd_, CDROM_MEDIA_CHANGED, CDSL_CURRENT) == 1;
}

// The last line of the cdda reader's messages, without its number ("006: "), or "".
std::string lastLineOf(char* messages) {
    std::string text = messages != nullptr ? messages : "";
    cdio_cddap_free_messages(messages);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    const std::size_t newline = text.find_last_of('\n');
    std::string line = newline == std::string::npos ? text : text.substr(newline + 1);
    line.erase(0, line.find_first_not_of(" \t"));
    if (line.size() > 5 && line[3] == ':' && line[4] == ' ') line.erase(0, 5);
    return line;
}

// The drive as the kernel sees it: done when a disc is in, else why not.
Done discIsIn(const std::string& device, int fd) {
    const int status = ::ioctl(fd, CDROM_DRIVE_STATUS, CDSL_CURRENT);
    if (status < 0 && (errno == ENOTTY || errno == EINVAL)) {
        return Failure{device + ": not a CD drive"};
    }
    if (status == CDS_TRAY_OPEN) return Failure{device + ": the tray is open"};
    if (status == CDS_NO_DISC) return Failure{device + ": no disc in the drive"};
    return {};
}

// The cdda reader on a libcdio handle of its own, or why it will not open.
Result<cdrom_drive_t*> openCddaReader(const std::string& device, CdIo_t* cdio) {
    char* messages = nullptr;
    cdrom_drive_t* drive = cdio_cddap_identify_cdio(cdio, CDDA_MESSAGE_LOGIT, &messages);
    if (drive == nullptr) {
        const std::string why = lastLineOf(messages);
        return Failure{device + ": not a CD drive" + (why.empty() ? "" : " (" + why + ")")};
    }
    cdio_cddap_free_messages(messages);
    cdio_cddap_verbose_set(drive, CDDA_MESSAGE_LOGIT, CDDA_MESSAGE_LOGIT);
    // MMC drives, which are all the Linux driver reaches, send CD-DA little-endian. Told so,
    // the reader does not guess, which would read (and seek to) every track at open and
    // again at the first read.
    drive->bigendianp = 0;
    if (cdio_cddap_open(drive) != 0) {
        const std::string why = lastLineOf(cdio_cddap_errors(drive));
        cdio_cddap_free_messages(cdio_cddap_messages(drive));
        cdio_cddap_close_no_free_cdio(drive);
        return Failure{device + ": cannot read the disc's audio" +
                       (why.empty() ? "" : " (" + why + ")")};
    }
    cdio_cddap_free_messages(cdio_cddap_errors(drive));
    cdio_cddap_free_messages(cdio_cddap_messages(drive));
    // From here on the reader's own messages are dropped: the reading thread reports what
    // it meets through what it reads.
    cdio_cddap_verbose_set(drive, CDDA_MESSAGE_FORGETIT, CDDA_MESSAGE_FORGETIT);
    return drive;
}

}  // namespace

Result<std::unique_ptr<ReadAheadSource>> openCddaSource(const CddaSettings& settings) {
    captureCdioLog();
    const std::string& device = settings.device;
    const int fd = ::open(device.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return Failure{openFailure(device, errno)};
    if (Done in = discIsIn(device, fd); !in) {
        ::close(fd);
        return in.failure();
    }
    CdIo_t* cdio = cdio_open(device.c_str(), DRIVER_LINUX);
    if (cdio == nullptr) {
        const std::string why = lastCdioLogMessage();
        ::close(fd);
        return Failure{device + ": libcdio cannot open the drive" +
                       (why.empty() ? "" : " (" + why + ")")};
    }
    auto reader = openCddaReader(device, cdio);
    if (!reader) {
        cdio_destroy(cdio);
        ::close(fd);
        return reader.failure();
    }
    cdrom_drive_t* drive = *reader;
    // A drive that cannot be slowed reads at its own speed; the read-ahead copes.
    cdio_cddap_speed_set(drive, settings.speed);
    // Whatever changed before now is this disc: the reader watches for changes after it.
    ::ioctl(fd, CDROM_MEDIA_CHANGED, CDSL_CURRENT);
    return std::make_unique<CddaSource>(fd, cdio, drive, settings.mode);
}

#endif

}  // namespace tondel::platform
