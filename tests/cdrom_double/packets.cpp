#include "packets.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "double_samples.h"

namespace cdrom_double {

namespace {

// Takes up to four bytes, most significant first: 00 01 2C gives 300.
uint32_t bigEndian(const uint8_t* p, int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value = value << 8 | p[i];
    return value;
}

// Fills from the last byte backwards, dropping bits that do not fit: 1411 in two bytes becomes 05
// 83.
void putBigEndian(uint8_t* p, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
        p[i] = static_cast<uint8_t>(value & 0xFF);
        value >>= 8;
    }
}

std::string hexByte(uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02x", value);
    return text;
}

// Copies a reply into the caller's buffer, cut to its allocation length as a drive does.
PacketResult reply(const std::vector<uint8_t>& data, uint8_t* buffer, size_t length,
                   std::string logLine) {
    PacketResult result;
    // A short buffer is no error: it gets the start of the reply, and length fields inside the
    // data still give the full size, so a caller can ask again with more room.
    result.transferred = std::min(data.size(), length);
    // The guard keeps memcpy from being called with a null pointer when there is nothing to copy.
    if (result.transferred > 0) std::memcpy(buffer, data.data(), result.transferred);
    result.logLine = std::move(logLine);
    return result;
}

// Leaves transferred at 0 and failedLba at -1. startStop also passes it noSense, so a result from
// here is not necessarily a failure.
PacketResult withSense(Sense sense, std::string logLine) {
    PacketResult result;
    result.sense = sense;
    result.logLine = std::move(logLine);
    return result;
}

PacketResult inquiry(const uint8_t* cdb, uint8_t* buffer, size_t length) {
    // The EVPD bit asks for a vital product data page instead of the standard data; such pages are
    // refused.
    if (cdb[1] & 0x01) return withSense(invalidField, "INQUIRY evpd " + hexByte(cdb[2]));
    std::vector<uint8_t> data(36, ' ');
    data[0] = 0x05;  // a CD/DVD device
    data[1] = 0x80;  // removable medium
    data[2] = 0x05;
    data[3] = 0x02;
    // The additional length counts the bytes after this one: 36 - 5 = 31.
    data[4] = 31;
    data[5] = data[6] = data[7] = 0;
    const char* names = "TONDEL  CD DRIVE DOUBLE 1.0 ";
    // The 28 bytes are three fixed-width fields padded with spaces: 8 for the vendor, 16 for the
    // product and 4 for the revision. A changed text must keep these widths.
    std::memcpy(&data[8], names, 28);
    return reply(data, buffer, length, "INQUIRY");
}

// One 8-byte track descriptor of READ TOC format 0, in MSF or LBA.
void putTocEntry(std::vector<uint8_t>& out, int number, int32_t lba, uint8_t control, bool msf) {
    uint8_t entry[8] = {0, static_cast<uint8_t>(0x10 | control), static_cast<uint8_t>(number)};
    if (msf) {
        const int32_t frames = lba + 150;
        entry[5] = static_cast<uint8_t>(frames / (60 * 75));
        entry[6] = static_cast<uint8_t>(frames / 75 % 60);
        entry[7] = static_cast<uint8_t>(frames % 75);
    } else {
        putBigEndian(&entry[4], static_cast<uint32_t>(lba), 4);
    }
    out.insert(out.end(), entry, entry + 8);
}

PacketResult readToc(const Drive& drive, const uint8_t* cdb, uint8_t* buffer, size_t length) {
    const bool msf = (cdb[1] & 0x02) != 0;
    const int format = (cdb[2] & 0x0F) != 0 ? cdb[2] & 0x0F : cdb[9] >> 6;
    const int first = cdb[6];
    std::string logLine = "READTOC format " + std::to_string(format) + (msf ? " msf" : " lba");
    const Disc* disc = drive.readyDisc();
    if (!disc) return withSense(notReadyNoMedium, logLine);
    std::vector<uint8_t> data(4);
    data[2] = 1;
    data[3] = static_cast<uint8_t>(disc->lastTrack());
    if (format == 0) {
        if (first > disc->lastTrack() && first != 0xAA) return withSense(invalidField, logLine);
        for (int n = std::max(first, 1); n <= disc->lastTrack(); ++n) {
            putTocEntry(data, n, disc->track(n).start, disc->track(n).control(), msf);
        }
        putTocEntry(data, 0xAA, disc->leadout, 0, msf);
    } else if (format == 1) {
        data[2] = data[3] = 1;  // one session, starting at track 1
        putTocEntry(data, 1, disc->track(1).start, disc->track(1).control(), msf);
    } else if (format == 5 && disc->text && !disc->text->blocks.empty()) {
        data[2] = data[3] = 0;
        const std::vector<uint8_t> packs = cdTextPacks(*disc->text, 1, disc->lastTrack());
        data.insert(data.end(), packs.begin(), packs.end());
    } else {
        return withSense(invalidField, logLine);
    }
    putBigEndian(&data[0], static_cast<uint32_t>(data.size() - 2), 2);
    return reply(data, buffer, length, logLine);
}

// READ SUB-CHANNEL of the media catalog number (format 2) or a track's ISRC (format 3): the
// code with its valid bit, or the bit clear where the disc has none. Other formats (the
// position, which the kernel's CDROMSUBCHNL asks for) are not answered here.
PacketResult readSubchannel(const Drive& drive, const uint8_t* cdb, uint8_t* buffer,
                            size_t length) {
    const int format = cdb[3];
    const int track = cdb[6];
    const std::string logLine =
        format == 2 ? "READSUBCHANNEL mcn" : "READSUBCHANNEL isrc " + std::to_string(track);
    const Disc* disc = drive.readyDisc();
    if (!disc) return withSense(notReadyNoMedium, logLine);
    if ((cdb[2] & 0x40) == 0) return reply(std::vector<uint8_t>(4, 0), buffer, length, logLine);
    if (format != 2 && format != 3) {
        return withSense(invalidField, "READSUBCHANNEL format " + std::to_string(format));
    }
    if (format == 3 && (track < 1 || track > disc->lastTrack())) {
        PacketResult result = withSense(invalidField, logLine);
        result.delayMs = drive.codeDelayMs;  // as slow to refuse as to answer
        return result;
    }
    std::vector<uint8_t> data(24, 0);
    data[1] = 0x15;  // no audio status to report
    data[3] = 20;
    data[4] = static_cast<uint8_t>(format);
    std::string code;
    if (disc->text && format == 2) code = disc->text->catalog;
    if (disc->text && format == 3 && disc->text->isrc.count(track) > 0) {
        code = disc->text->isrc.at(track);
    }
    if (format == 3) {
        data[5] = static_cast<uint8_t>(0x10 | (disc->track(track).data ? 0x04 : 0));
        data[6] = static_cast<uint8_t>(track);
    }
    if (!code.empty()) {
        data[8] = 0x80;
        std::memcpy(&data[9], code.data(), std::min<size_t>(code.size(), format == 2 ? 13 : 12));
    }
    PacketResult result = reply(data, buffer, length, logLine);
    result.delayMs = drive.codeDelayMs;
    return result;
}

// The capabilities page (2Ah): plays audio, reads CD-DA accurately, locks, ejects, has a
// tray and separate channel volume; at most 8x.
std::vector<uint8_t> capabilitiesPage() {
    std::vector<uint8_t> page(22, 0);
    page[0] = 0x2A;
    // The page length leaves out the two bytes before the page's content: 22 - 2 = 20.
    page[1] = 20;
    page[4] = 0x01;                    // audio play
    page[5] = 0x03;                    // CD-DA commands, accurate stream
    page[6] = 0x29;                    // lock, eject, tray loading
    page[7] = 0x03;                    // separate volume levels and mute
    // CD audio at single speed is 176.4 kB/s, so 8x is about 1411.
    putBigEndian(&page[8], 1411, 2);   // maximum read speed, kB/s
    putBigEndian(&page[10], 256, 2);   // volume levels
    putBigEndian(&page[14], 1411, 2);  // current read speed
    return page;
}

PacketResult modeSense(const uint8_t* cdb, uint8_t* buffer, size_t length) {
    const bool ten = cdb[0] == 0x5A;
    // The top two bits choose current, default or changeable values; they are masked off, so all
    // of these get the same page.
    const int page = cdb[2] & 0x3F;
    std::string logLine = std::string(ten ? "MODESENSE10 " : "MODESENSE6 ") + hexByte(cdb[2]);
    // 0x3F asks for all pages, which here is the one capabilities page.
    if (page != 0x2A && page != 0x3F) return withSense(invalidField, logLine);
    const std::vector<uint8_t> body = capabilitiesPage();
    std::vector<uint8_t> data(ten ? 8 : 4, 0);
    data.insert(data.end(), body.begin(), body.end());
    // The two forms differ in header size and length field, each leaving out its own bytes: the
    // ten-byte form has 30 bytes and says 28, the six-byte form has 26 and says 25.
    if (ten) {
        putBigEndian(&data[0], static_cast<uint32_t>(data.size() - 2), 2);
    } else {
        data[0] = static_cast<uint8_t>(data.size() - 1);
    }
    return reply(data, buffer, length, logLine);
}

// A CD-ROM drive whose current profile is CD-ROM when a disc is in, with the profile list.
PacketResult getConfiguration(const Drive& drive, uint8_t* buffer, size_t length) {
    std::vector<uint8_t> data(8, 0);
    putBigEndian(&data[6], drive.readyDisc() ? 0x0008 : 0x0000, 2);
    // Feature 0, the profile list, with a single four-byte entry for profile 0008h. Bit 0 of the
    // entry's third byte marks it as current, so it must agree with the header's profile above.
    const uint8_t profiles[8] = {
        0x00, 0x00, 0x03, 0x04, 0x00, 0x08, static_cast<uint8_t>(drive.readyDisc() ? 0x01 : 0x00),
        0x00};
    data.insert(data.end(), profiles, profiles + 8);
    // The length leaves out its own four bytes: 16 - 4 = 12.
    putBigEndian(&data[0], static_cast<uint32_t>(data.size() - 4), 4);
    return reply(data, buffer, length, "GETCONFIGURATION");
}

PacketResult readCapacity(const Drive& drive, uint8_t* buffer, size_t length) {
    const Disc* disc = drive.readyDisc();
    if (!disc) return withSense(notReadyNoMedium, "READCAPACITY");
    std::vector<uint8_t> data(8, 0);
    // The reply names the last sector, not the number of sectors: a lead-out at 1000 gives 999.
    putBigEndian(&data[0], static_cast<uint32_t>(disc->leadout - 1), 4);
    putBigEndian(&data[4], 2048, 4);
    return reply(data, buffer, length, "READCAPACITY");
}

// READ CD of CD-DA or raw sectors: 2,352 bytes a sector when the main channel is asked for
// (any of the sync, header, user data or EDC bits), plus zeroed C2 and sub-channel bytes.
PacketResult readCd(const Drive& drive, const uint8_t* cdb, uint8_t* buffer, size_t length) {
    const int32_t lba = static_cast<int32_t>(bigEndian(&cdb[2], 4));
    const int32_t count = static_cast<int32_t>(bigEndian(&cdb[6], 3));
    const int type = (cdb[1] >> 2) & 0x07;
    const std::string logLine = "READCD " + std::to_string(lba) + " x" + std::to_string(count);
    // Sector types 0 (any) and 1 (CD-DA) are accepted, and the others are refused.
    if (type > 1 || (cdb[9] & 0xF8) == 0) return withSense(invalidField, logLine);
    const size_t c2 = (cdb[9] & 0x06) == 0x02 ? 294 : (cdb[9] & 0x06) == 0x04 ? 296 : 0;
    const size_t sub = (cdb[10] & 0x07) == 0x02 ? 16 : (cdb[10] & 0x07) != 0 ? 96 : 0;
    // With 294 bytes of C2 and 96 of sub-channel data, each sector takes 2352 + 294 + 96 = 2742
    // bytes.
    const size_t stride = static_cast<size_t>(bytesPerSector) + c2 + sub;
    // The whole request must fit before anything is written, as the next line clears all of it;
    // unlike the short replies, it is refused rather than cut.
    if (static_cast<size_t>(count) * stride > length) return withSense(invalidField, logLine);
    std::memset(buffer, 0, static_cast<size_t>(count) * stride);
    for (int32_t i = 0; i < count; ++i) {
        const Sense sense = drive.readSector(lba + i, type == 1, buffer + i * stride);
        if (sense.failed()) {
            // The sectors before the failed one have been transferred, as a drive's are.
            PacketResult result = withSense(sense, logLine);
            // If five sectors from 100 are asked for and the third fails, this is 102 and two
            // strides count as transferred.
            result.failedLba = lba + i;
            result.transferred = static_cast<size_t>(i) * stride;
            return result;
        }
    }
    PacketResult result;
    result.transferred = static_cast<size_t>(count) * stride;
    result.logLine = logLine;
    return result;
}

// START STOP UNIT: with LoEj set, Start loads (closes the tray) and clear ejects.
PacketResult startStop(Drive& drive, const uint8_t* cdb) {
    const bool loadEject = (cdb[4] & 0x02) != 0;
    const bool start = (cdb[4] & 0x01) != 0;
    const std::string logLine = std::string("STARTSTOP ") + (!loadEject ? (start ? "start" : "stop")
                                                             : start    ? "load"
                                                                        : "eject");
    // Without LoEj, start and stop are accepted and leave the drive as it is.
    if (!loadEject) return withSense(noSense, logLine);
    return withSense(drive.loadOrEject(start), logLine);
}

}  // namespace

PacketResult runPacket(Drive& drive, const uint8_t* cdb, uint8_t* buffer, size_t length) {
    switch (cdb[0]) {
        case 0x00:
            return drive.readyDisc() ? reply({}, buffer, length, "TESTUNITREADY")
                                     : withSense(notReadyNoMedium, "TESTUNITREADY");
        case 0x12: return inquiry(cdb, buffer, length);
        case 0x1B: return startStop(drive, cdb);
        case 0x1E:
            drive.preventRemoval((cdb[4] & 0x01) != 0);
            return reply({}, buffer, length,
                         std::string("PREVENTALLOW ") + (cdb[4] & 0x01 ? "1" : "0"));
        case 0x1A:
        case 0x5A: return modeSense(cdb, buffer, length);
        case 0x25: return readCapacity(drive, buffer, length);
        case 0x42: return readSubchannel(drive, cdb, buffer, length);
        case 0x43: return readToc(drive, cdb, buffer, length);
        case 0x46: return getConfiguration(drive, buffer, length);
        case 0xBB:
            drive.speed = static_cast<int>(bigEndian(&cdb[2], 2));
            return reply({}, buffer, length, "SETCDSPEED " + std::to_string(drive.speed));
        case 0xBE: return readCd(drive, cdb, buffer, length);
        default: return withSense(invalidOpcode, "PACKET " + hexByte(cdb[0]));
    }
}

void fillSense(const PacketResult& result, uint8_t* sense, size_t length) {
    uint8_t data[18] = {0x70, 0, result.sense.key};
    // Only a failed sector read sets failedLba; the default of -1 leaves the information field
    // empty and its valid bit clear.
    if (result.failedLba >= 0) {
        data[0] |= 0x80;  // the information field holds the failed sector
        putBigEndian(&data[3], static_cast<uint32_t>(result.failedLba), 4);
    }
    // The additional length after the first 8 bytes: 18 - 8 = 10.
    data[7] = 10;
    data[12] = result.sense.asc;
    data[13] = result.sense.ascq;
    std::memcpy(sense, data, std::min(length, sizeof data));
}

}  // namespace cdrom_double
