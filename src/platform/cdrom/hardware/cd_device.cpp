// The device node behind a hardware drive. Only libcdio's Linux driver is used: the drive's
// ioctls on our own descriptor, libcdio for the TOC and the analog play.
#include "platform/cdrom/hardware/cd_device.h"

#ifdef TONDEL_HAVE_CDIO

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <cdio/cdio.h>
#include <cdio/mmc.h>
#include <fcntl.h>
#include <linux/cdrom.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/cdrom/cdio_log.h"
#include "platform/cdrom/hardware/cd_text.h"
#include "platform/cdrom/hardware/node_access.h"

namespace tondel::platform {

struct CdDevice::Library {
    CdIo_t* cdio = nullptr;
    ~Library() {
        if (cdio != nullptr) cdio_destroy(cdio);
    }
};

namespace {

msf_t msfOf(std::int64_t frame) {
    msf_t msf{};
    cdio_lba_to_msf(static_cast<lba_t>(frame), &msf);
    return msf;
}

AnalogStatus analogStatus(std::uint8_t code) {
    switch (code) {
        case CDIO_MMC_READ_SUB_ST_PLAY: return AnalogStatus::Playing;
        case CDIO_MMC_READ_SUB_ST_PAUSED: return AnalogStatus::Paused;
        case CDIO_MMC_READ_SUB_ST_COMPLETED: return AnalogStatus::Completed;
        default: return AnalogStatus::None;
    }
}

// The user's language for CD-Text blocks, asked for each disc.
std::string userLanguage() {
    return localeLanguage(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

void readCdText(CdIo_t* cdio, Disc& disc) {
    std::uint8_t* raw = cdio_get_cdtext_raw(cdio);
    if (raw == nullptr) return;
    const std::size_t length = static_cast<std::size_t>(raw[0] << 8 | raw[1]) + 2;
    if (length > 4) applyCdText({raw + 4, length - 4}, userLanguage(), disc);
    cdio_free(raw);
}

// READ SUB-CHANNEL with the Q sub-channel's data in `format` (2: catalog, 3: a track's
// ISRC): the code when the drive marks it valid (its bit at byte 8), else empty.
std::string subchannelCode(int fd, std::uint8_t format, int track, std::size_t length) {
    std::uint8_t cdb[10] = {0x42, 0, 0x40, format, 0, 0, static_cast<std::uint8_t>(track), 0, 24};
    std::uint8_t reply[24] = {};
    std::uint8_t sense[18] = {};
    sg_io_hdr_t io{};
    io.interface_id = 'S';
    io.dxfer_direction = SG_DXFER_FROM_DEV;
    io.cmd_len = sizeof cdb;
    io.cmdp = cdb;
    io.dxfer_len = sizeof reply;
    io.dxferp = reply;
    io.mx_sb_len = sizeof sense;
    io.sbp = sense;
    io.timeout = 10000;
    if (::ioctl(fd, SG_IO, &io) != 0 || (io.info & SG_INFO_OK_MASK) != SG_INFO_OK) return "";
    if (io.dxfer_len - static_cast<unsigned>(io.resid) < 9 + length || (reply[8] & 0x80) == 0) {
        return "";
    }
    return std::string(reinterpret_cast<const char*>(reply + 9), length);
}

}  // namespace

Result<std::unique_ptr<CdDevice>> CdDevice::open(const std::string& path) {
    captureCdioLog();
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return Failure{openFailure(path, errno)};
    if (::ioctl(fd, CDROM_GET_CAPABILITY, 0) < 0) {
        ::close(fd);
        return Failure{path + " is not a CD drive"};
    }
    return std::unique_ptr<CdDevice>(new CdDevice(path, fd));
}

// The kernel keeps a lock after the last close: one left by a program that ended without
// taking it off (ours killed, say) would refuse every eject while we report the door
// unlocked. We start as we report.
CdDevice::CdDevice(std::string path, int fd) : path_(std::move(path)), fd_(fd) {
    lock(false);
}

CdDevice::~CdDevice() {
    releaseLibrary();  // first: the kernel unlocks only for the drive's one open
    if (locked_ || unlockPending_) ::ioctl(fd_, CDROM_LOCKDOOR, 0);
    ::close(fd_);
}

CdDevice::Library* CdDevice::library() {
    if (!library_) {
        auto opened = std::make_unique<Library>();
        opened->cdio = cdio_open(path_.c_str(), DRIVER_LINUX);
        if (opened->cdio == nullptr) {
            lastError_ = "libcdio cannot open " + path_ + ": " + lastCdioLogMessage();
            return nullptr;
        }
        library_ = std::move(opened);
    }
    return library_.get();
}

void CdDevice::releaseLibrary() {
    library_.reset();
}

TrayState CdDevice::tray() {
    switch (::ioctl(fd_, CDROM_DRIVE_STATUS, CDSL_CURRENT)) {
        case CDS_TRAY_OPEN: return TrayState::Open;
        case CDS_NO_DISC: return TrayState::Empty;
        case CDS_DRIVE_NOT_READY: return TrayState::NotReady;
        default: return TrayState::Ready;  // a drive that cannot tell: its TOC will say
    }
}

bool CdDevice::mediaChanged() {
    return ::ioctl(fd_, CDROM_MEDIA_CHANGED, CDSL_CURRENT) > 0;
}

std::optional<Disc> CdDevice::readDisc() {
    releaseLibrary();  // libcdio keeps the TOC it read first: a fresh handle reads it again
    Library* handle = library();
    if (handle == nullptr) return std::nullopt;
    const track_t first = cdio_get_first_track_num(handle->cdio);
    const track_t count = cdio_get_num_tracks(handle->cdio);
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0) {
        return std::nullopt;
    }
    Disc disc;
    disc.name = "the CD in " + path_;
    disc.firstTrack = first;
    for (int track = first; track < first + count; ++track) {
        const auto number = static_cast<track_t>(track);
        const lba_t start = cdio_get_track_lba(handle->cdio, number);
        if (start == CDIO_INVALID_LBA) return std::nullopt;
        DiscTrack entry;
        entry.start = start;  // libcdio's LBA counts from 0:00:00, as our frames do
        entry.data = cdio_get_track_format(handle->cdio, number) != TRACK_FORMAT_AUDIO;
        // The TOC's control bit 0x01 on an audio track.
        entry.preEmphasis =
            !entry.data && cdio_get_track_preemphasis(handle->cdio, number) == CDIO_TRACK_FLAG_TRUE;
        disc.tracks.push_back(entry);
    }
    const lba_t leadOut = cdio_get_track_lba(handle->cdio, CDIO_CDROM_LEADOUT_TRACK);
    if (leadOut == CDIO_INVALID_LBA) return std::nullopt;
    disc.leadOut = leadOut;
    readCdText(handle->cdio, disc);
    return disc;
}

std::string CdDevice::readCatalog() const {
    return subchannelCode(fd_, 2, 0, 13);
}

std::string CdDevice::readIsrc(int track) const {
    return subchannelCode(fd_, 3, track, 12);
}

bool CdDevice::lock(bool on) {
    if (!on) releaseLibrary();  // the kernel unlocks only for the drive's one open
    unlockPending_ = false;
    if (::ioctl(fd_, CDROM_LOCKDOOR, on ? 1 : 0) != 0) {
        // Unlocking while a reader holds the drive open too: the kernel forgets the lock
        // now and frees the door when the last handle closes; we ask again at the end.
        if (!on && errno == EBUSY) {
            locked_ = false;
            unlockPending_ = true;
            return true;
        }
        lastError_ = std::string("the drive cannot lock its door: ") + std::strerror(errno);
        return false;
    }
    locked_ = on;
    return true;
}

bool CdDevice::mayEject() {
    if (locked_) lastError_ = "the door is locked";
    return !locked_;
}

bool CdDevice::eject() {
    if (!mayEject()) return false;
    releaseLibrary();
    if (::ioctl(fd_, CDROMEJECT, 0) == 0) return true;
    lastError_ = errno == EBUSY ? "the drive is in use by another program"
                                : std::string("the drive cannot eject: ") + std::strerror(errno);
    return false;
}

bool CdDevice::closeTray() {
    if (::ioctl(fd_, CDROMCLOSETRAY, 0) == 0) return true;
    lastError_ = std::string("the drive cannot close its tray: ") + std::strerror(errno);
    return false;
}

bool CdDevice::playAnalog(std::int64_t startFrame, std::int64_t endFrame) {
    Library* handle = library();
    if (handle == nullptr) return false;
    msf_t start = msfOf(startFrame);
    msf_t end = msfOf(endFrame);
    return cdio_audio_play_msf(handle->cdio, &start, &end) == DRIVER_OP_SUCCESS;
}

bool CdDevice::pauseAnalog() {
    Library* handle = library();
    return handle != nullptr && cdio_audio_pause(handle->cdio) == DRIVER_OP_SUCCESS;
}

bool CdDevice::resumeAnalog() {
    Library* handle = library();
    return handle != nullptr && cdio_audio_resume(handle->cdio) == DRIVER_OP_SUCCESS;
}

bool CdDevice::stopAnalog() {
    Library* handle = library();
    return handle != nullptr && cdio_audio_stop(handle->cdio) == DRIVER_OP_SUCCESS;
}

std::optional<SubchannelReading> CdDevice::subchannel() {
    Library* handle = library();
    if (handle == nullptr) return std::nullopt;
    cdio_subchannel_t read{};
    if (cdio_audio_read_subchannel(handle->cdio, &read) != DRIVER_OP_SUCCESS) return std::nullopt;
    SubchannelReading reading;
    reading.status = analogStatus(read.audio_status);
    reading.controlAdr = static_cast<std::uint8_t>(read.control << 4 | read.address);
    reading.track = read.track;
    reading.index = read.index;
    reading.absolute = cdio_msf_to_lba(&read.abs_addr);
    reading.relative = cdio_msf_to_lba(&read.rel_addr);
    return reading;
}

bool CdDevice::setVolume(std::uint8_t left, std::uint8_t right) {
    Library* handle = library();
    if (handle == nullptr) return false;
    cdio_audio_volume_t volume{{left, right, 0, 0}};
    return cdio_audio_set_volume(handle->cdio, &volume) == DRIVER_OP_SUCCESS;
}

std::string defaultCdDrive() {
    captureCdioLog();
    char** devices = cdio_get_devices(DRIVER_LINUX);
    std::string first = devices != nullptr && devices[0] != nullptr ? devices[0] : "";
    if (devices != nullptr) cdio_free_device_list(devices);
    return first;
}

}  // namespace tondel::platform

#else

namespace tondel::platform {

std::string defaultCdDrive() {
    return "";
}

}  // namespace tondel::platform

#endif
