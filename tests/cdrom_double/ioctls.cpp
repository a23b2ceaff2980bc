/*
 * Answers each ioctl request made on the drive, changing or reading the shared Drive and
 * describing the outcome in an IoctlResult. driveIoctl chooses by request number: requests with a
 * struct go to a handler of their own, the rest fall through to argumentLess. A handler reads its
 * parameters from the caller's struct, asks the Drive or runPacket, and writes the answer into the
 * same struct. Nothing here sets errno, writes the log or sleeps; ioctlAny does that from the
 * result, and it holds the mutex during the call.
 */
#include "ioctls.h"

#include <linux/cdrom.h>
#include <scsi/sg.h>
#include <cerrno>
#include <cstdio>

#include "packets.h"

namespace cdrom_double {

namespace {

// The value becomes the ioctl's return value, which for the status requests is the answer itself.
// The delay is not set here; the packet handlers add it afterwards.
IoctlResult done(std::string logLine, int value = 0) {
    return {value, 0, std::move(logLine)};
}
// The error is a positive errno value. ioctlAny appends its name to the log line, so the text
// given here leaves it out.
IoctlResult failed(std::string logLine, int error) {
    return {-1, error, std::move(logLine)};
}
IoctlResult outcome(std::string logLine, int error) {
    return error == 0 ? done(std::move(logLine)) : failed(std::move(logLine), error);
}

// There are 75 frames in a second, and sector 0 lies two seconds (150 frames) in: 0:2:0 gives 0,
// and 1:0:0 gives 4500 - 150 = 4350. Anything before 0:2:0 comes out negative.
int32_t msfToLba(int minute, int second, int frame) {
    return (minute * 60 + second) * 75 + frame - 150;
}

// The inverse of msfToLba: 4350 becomes 4500 frames, hence 1:0:0. The sector must not be below
// -150, or the negative parts would wrap in the unsigned bytes.
cdrom_msf0 lbaToMsf(int32_t lba) {
    const int32_t frames = lba + 150;
    return {static_cast<__u8>(frames / (60 * 75)), static_cast<__u8>(frames / 75 % 60),
            static_cast<__u8>(frames % 75)};
}

// The address is a union, so only the member the format names is written. Every format but
// CDROM_MSF is taken as LBA, so callers must refuse unknown formats first.
void putAddress(cdrom_addr& address, uint8_t format, int32_t lba) {
    if (format == CDROM_MSF) {
        address.msf = lbaToMsf(lba);
    } else {
        address.lba = lba;
    }
}

std::string msfText(int minute, int second, int frame) {
    return std::to_string(minute) + ":" + std::to_string(second) + ":" + std::to_string(frame);
}

// Log lines are built before the format is checked, so a bad format needs a text too.
const char* formatName(uint8_t format) {
    return format == CDROM_MSF ? "msf" : format == CDROM_LBA ? "lba" : "bad-format";
}

IoctlResult readTocHeader(const Drive& drive, cdrom_tochdr* header) {
    const Disc* disc = drive.readyDisc();
    if (!disc) return failed("CDROMREADTOCHDR", ENOMEDIUM);
    header->cdth_trk0 = 1;
    header->cdth_trk1 = static_cast<__u8>(disc->lastTrack());
    return done("CDROMREADTOCHDR");
}

IoctlResult readTocEntry(const Drive& drive, cdrom_tocentry* entry) {
    char logLine[64];
    std::snprintf(logLine, sizeof logLine, "CDROMREADTOCENTRY %d %s", entry->cdte_track,
                  formatName(entry->cdte_format));
    const Disc* disc = drive.readyDisc();
    // A bad format is EINVAL even with no disc. The track number can only be checked once a disc
    // is there to give its last track.
    if (entry->cdte_format != CDROM_MSF && entry->cdte_format != CDROM_LBA) {
        return failed(logLine, EINVAL);
    }
    if (!disc) return failed(logLine, ENOMEDIUM);
    const int number = entry->cdte_track;
    const bool leadout = number == CDROM_LEADOUT;
    // The lead-out has a reserved number beyond the real tracks, so it skips the range check. On a
    // disc of 12 tracks, 13 fails with EIO while CDROM_LEADOUT is answered from the disc's own
    // leadout field.
    if (!leadout && (number < 1 || number > disc->lastTrack())) return failed(logLine, EIO);
    entry->cdte_adr = 1;
    entry->cdte_ctrl = leadout ? 0u : disc->track(number).control() & 0x0Fu;
    entry->cdte_datamode = 0;
    putAddress(entry->cdte_addr, entry->cdte_format,
               leadout ? disc->leadout : disc->track(number).start);
    return done(logLine);
}

IoctlResult playMsf(Drive& drive, const cdrom_msf* msf) {
    const std::string logLine = "CDROMPLAYMSF " +
                                msfText(msf->cdmsf_min0, msf->cdmsf_sec0, msf->cdmsf_frame0) + "-" +
                                msfText(msf->cdmsf_min1, msf->cdmsf_sec1, msf->cdmsf_frame1);
    // The end is the first sector not played: 0:2:0 to 0:4:0 becomes play(0, 150), which covers
    // sectors 0 to 149.
    return outcome(logLine,
                   drive.play(msfToLba(msf->cdmsf_min0, msf->cdmsf_sec0, msf->cdmsf_frame0),
                              msfToLba(msf->cdmsf_min1, msf->cdmsf_sec1, msf->cdmsf_frame1)));
}

IoctlResult playTracks(Drive& drive, const cdrom_ti* ti) {
    const std::string logLine = "CDROMPLAYTRKIND " + std::to_string(ti->cdti_trk0) + "." +
                                std::to_string(ti->cdti_ind0) + "-" +
                                std::to_string(ti->cdti_trk1) + "." + std::to_string(ti->cdti_ind1);
    // The index numbers appear in the log only; the drive is asked for whole tracks.
    return outcome(logLine, drive.playTracks(ti->cdti_trk0, ti->cdti_trk1));
}

IoctlResult subchannel(Drive& drive, cdrom_subchnl* sc) {
    const std::string logLine = std::string("CDROMSUBCHNL ") + formatName(sc->cdsc_format);
    if (sc->cdsc_format != CDROM_MSF && sc->cdsc_format != CDROM_LBA) {
        return failed(logLine, EINVAL);
    }
    const Disc* disc = drive.readyDisc();
    if (!disc) return failed(logLine, ENOMEDIUM);
    // Asking has a side effect, since a completed play is reported only once. It therefore comes
    // after the checks, so that a refused request does not use that report up.
    const auto [status, lba] = drive.subchannel();
    // A play to the end of the disc can leave the head at the lead-out, which belongs to no track,
    // so the lookup stops at the sector before it and names the last track. The lower bound of 1
    // keeps the track number valid for the lookups below.
    const int track = std::max(disc->trackAt(std::min(lba, disc->leadout - 1)), 1);
    sc->cdsc_audiostatus = static_cast<__u8>(status);
    sc->cdsc_adr = 1;
    sc->cdsc_ctrl = disc->track(track).control() & 0x0Fu;
    sc->cdsc_trk = static_cast<__u8>(track);
    sc->cdsc_ind = 1;
    putAddress(sc->cdsc_absaddr, sc->cdsc_format, lba);
    // The relative address counts from the track's start (MSF with no 2-second offset).
    const int32_t relative = lba - disc->track(track).start;
    if (sc->cdsc_format == CDROM_MSF) {
        // Taking off 150 cancels what lbaToMsf adds: 300 sectors into the track reads 0:4:0, not
        // 0:6:0.
        sc->cdsc_reladdr.msf = lbaToMsf(relative - 150);
    } else {
        sc->cdsc_reladdr.lba = relative;
    }
    return done(logLine);
}

// One session, of CD-DA or CD-ROM (not XA): the last session starts at the disc's start.
IoctlResult multisession(const Drive& drive, cdrom_multisession* ms) {
    const std::string logLine = std::string("CDROMMULTISESSION ") + formatName(ms->addr_format);
    if (ms->addr_format != CDROM_MSF && ms->addr_format != CDROM_LBA) {
        return failed(logLine, EINVAL);
    }
    if (!drive.readyDisc()) return failed(logLine, ENOMEDIUM);
    ms->xa_flag = 0;
    // Sector 0 is reported as 0:2:0 when MSF was asked for.
    putAddress(ms->addr, ms->addr_format, 0);
    return done(logLine);
}

// The levels are only stored, for volumeRead to give back, and no disc is needed.
IoctlResult volumeControl(Drive& drive, const cdrom_volctrl* v) {
    drive.volume = {v->channel0, v->channel1, v->channel2, v->channel3};
    return done("CDROMVOLCTRL " + std::to_string(v->channel0) + "," + std::to_string(v->channel1) +
                "," + std::to_string(v->channel2) + "," + std::to_string(v->channel3));
}

IoctlResult volumeRead(const Drive& drive, cdrom_volctrl* v) {
    v->channel0 = drive.volume[0];
    v->channel1 = drive.volume[1];
    v->channel2 = drive.volume[2];
    v->channel3 = drive.volume[3];
    return done("CDROMVOLREAD");
}

// As the kernel's cdrom_ioctl_disc_status: from the tracks; no readable TOC is no disc.
IoctlResult discStatus(const Drive& drive) {
    const Disc* disc = drive.readyDisc();
    // Having no disc is an answer here, not an error. An open tray gives the same one, because
    // readyDisc is null then.
    if (!disc) return done("CDROM_DISC_STATUS", CDS_NO_DISC);
    if (disc->hasAudio()) return done("CDROM_DISC_STATUS", disc->hasData() ? CDS_MIXED : CDS_AUDIO);
    return done("CDROM_DISC_STATUS", CDS_DATA_1);
}

IoctlResult driveStatus(const Drive& drive) {
    // The tray comes first because a disc may be lying in it while it is open, and hasDisc would
    // still be true.
    if (drive.trayOpen()) return done("CDROM_DRIVE_STATUS", CDS_TRAY_OPEN);
    return done("CDROM_DRIVE_STATUS", drive.hasDisc() ? CDS_DISC_OK : CDS_NO_DISC);
}

constexpr int capabilities = CDC_CLOSE_TRAY | CDC_OPEN_TRAY | CDC_LOCK | CDC_SELECT_SPEED |
                             CDC_MEDIA_CHANGED | CDC_PLAY_AUDIO | CDC_DRIVE_STATUS |
                             CDC_GENERIC_PACKET;

// Unlike SG_IO, this request fails as a call, with EIO, when the command ends in a check
// condition.
IoctlResult sendPacket(Drive& drive, cdrom_generic_command* cgc) {
    const PacketResult result = runPacket(drive, cgc->cmd, cgc->buffer, cgc->buflen);
    if (!result.sense.failed()) {
        cgc->stat = 0;
        IoctlResult answer = done(result.logLine);
        // Passed up so that ioctlAny can wait after it has released the mutex.
        answer.delayMs = result.delayMs;
        return answer;
    }
    cgc->stat = 0x02;  // check condition
    if (cgc->sense) {
        // The request carries no length for the sense buffer, so a caller that gives one must have
        // room for a whole request_sense.
        fillSense(result, reinterpret_cast<uint8_t*>(cgc->sense), sizeof(request_sense));
    }
    char sense[32];
    // A missing medium, for example, is logged as "sense 2/3a/00".
    std::snprintf(sense, sizeof sense, " sense %x/%02x/%02x", result.sense.key, result.sense.asc,
                  result.sense.ascq);
    IoctlResult answer = failed(result.logLine + sense, EIO);
    answer.delayMs = result.delayMs;
    return answer;
}

// SG_IO reports a check condition in the header and succeeds as a call.
IoctlResult sgIo(Drive& drive, sg_io_hdr_t* h) {
    // The data pointer is used as one flat buffer, so scatter lists are refused, and 6 bytes is
    // the shortest SCSI command. The header is left untouched on this path.
    if (h->interface_id != 'S' || h->iovec_count != 0 || h->cmd_len < 6) {
        return failed("SG_IO malformed", EINVAL);
    }
    const PacketResult result =
        runPacket(drive, h->cmdp, static_cast<uint8_t*>(h->dxferp), h->dxferp ? h->dxfer_len : 0);
    h->host_status = 0;
    h->msg_status = 0;
    h->duration = 0;
    // The part of the buffer not filled: 96 bytes asked for and 36 transferred leave 60.
    h->resid = static_cast<int>(h->dxfer_len - result.transferred);
    if (!result.sense.failed()) {
        h->status = h->masked_status = 0;
        h->driver_status = 0;
        h->sb_len_wr = 0;
        h->info = SG_INFO_OK;
        IoctlResult answer = done("SG_IO " + result.logLine);
        answer.delayMs = result.delayMs;
        return answer;
    }
    h->status = 0x02;
    h->masked_status = 0x01;  // check condition, shifted right once
    h->driver_status = 0x08;  // DRIVER_SENSE
    // Fixed-format sense is 18 bytes long, cut to what the caller has room for: with a limit of 8,
    // only 8 are written.
    h->sb_len_wr = static_cast<unsigned char>(std::min<int>(h->mx_sb_len, 18));
    if (h->sbp) fillSense(result, h->sbp, h->sb_len_wr);
    h->info = SG_INFO_CHECK;
    char sense[32];
    std::snprintf(sense, sizeof sense, " sense %x/%02x/%02x", result.sense.key, result.sense.asc,
                  result.sense.ascq);
    IoctlResult answer = done("SG_IO " + result.logLine + sense);
    answer.delayMs = result.delayMs;
    return answer;
}

// The requests seen from libcdio and its tools that the double does not answer, by name.
std::string unknownName(unsigned long request) {
    switch (request) {
        case CDROM_GET_MCN: return "CDROM_GET_MCN";
        case CDROMRESET: return "CDROMRESET";
        case CDROMREADAUDIO: return "CDROMREADAUDIO";
        case CDROMREADRAW: return "CDROMREADRAW";
        case CDROMREADMODE1: return "CDROMREADMODE1";
        case CDROMREADMODE2: return "CDROMREADMODE2";
        case DVD_READ_STRUCT: return "DVD_READ_STRUCT";
        case 0x125F: return "BLKRRPART";
        case 0x5382: return "SCSI_IOCTL_GET_IDLUN";
        case 0x5386: return "SCSI_IOCTL_GET_BUS_NUMBER";
        default: {
            char name[32];
            std::snprintf(name, sizeof name, "ioctl 0x%lx", request);
            return name;
        }
    }
}

// The last stop of the dispatch: a request not known here either is logged by name or number and
// fails with EIO.
IoctlResult argumentLess(Drive& drive, unsigned long request) {
    switch (request) {
        case CDROMPAUSE: return outcome("CDROMPAUSE", drive.pause());
        case CDROMRESUME: return outcome("CDROMRESUME", drive.resume());
        case CDROMSTOP: drive.stop(); return done("CDROMSTOP");
        // Succeeds without changing the drive's state.
        case CDROMSTART: return done("CDROMSTART");
        case CDROMEJECT: return outcome("CDROMEJECT", drive.eject());
        case CDROMCLOSETRAY: return outcome("CDROMCLOSETRAY", drive.closeTray());
        case CDROM_DISC_STATUS: return discStatus(drive);
        case CDROM_DRIVE_STATUS: return driveStatus(drive);
        case CDROM_MEDIA_CHANGED:
            // Reading the flag takes it away, so a second request answers 0 until the medium
            // changes again.
            if (drive.takeMediaChanged()) return done("CDROM_MEDIA_CHANGED 1", 1);
            return done("CDROM_MEDIA_CHANGED");
        case CDROM_GET_CAPABILITY: return done("CDROM_GET_CAPABILITY", capabilities);
        default: return failed(unknownName(request), EIO);
    }
}

}  // namespace

// The argument is a pointer or a plain number, depending on the request. For the struct requests
// it must point to the matching kernel struct, since the handlers use it directly.
IoctlResult driveIoctl(Drive& drive, unsigned long request, void* arg) {
    const auto number = reinterpret_cast<uintptr_t>(arg);
    switch (request) {
        case CDROMREADTOCHDR: return readTocHeader(drive, static_cast<cdrom_tochdr*>(arg));
        case CDROMREADTOCENTRY: return readTocEntry(drive, static_cast<cdrom_tocentry*>(arg));
        case CDROMPLAYMSF: return playMsf(drive, static_cast<cdrom_msf*>(arg));
        case CDROMPLAYTRKIND: return playTracks(drive, static_cast<cdrom_ti*>(arg));
        case CDROMSUBCHNL: return subchannel(drive, static_cast<cdrom_subchnl*>(arg));
        case CDROMMULTISESSION: return multisession(drive, static_cast<cdrom_multisession*>(arg));
        case CDROMVOLCTRL: return volumeControl(drive, static_cast<cdrom_volctrl*>(arg));
        case CDROMVOLREAD: return volumeRead(drive, static_cast<cdrom_volctrl*>(arg));
        case CDROM_SELECT_SPEED:
            drive.speed = static_cast<int>(number);
            return done("CDROM_SELECT_SPEED " + std::to_string(number));
        case CDROM_LOCKDOOR:
            // Any number but 0 locks the door; the log keeps the number as it was passed.
            return outcome("CDROM_LOCKDOOR " + std::to_string(number), drive.lockDoor(number != 0));
        case CDROM_SEND_PACKET: return sendPacket(drive, static_cast<cdrom_generic_command*>(arg));
        case SG_IO: return sgIo(drive, static_cast<sg_io_hdr_t*>(arg));
        default: return argumentLess(drive, request);
    }
}

}  // namespace cdrom_double
