// The SCSI/MMC commands the double answers, as they arrive through CDROM_SEND_PACKET or SG_IO:
// TEST UNIT READY, INQUIRY, READ TOC, MODE SENSE (the capabilities page), GET CONFIGURATION,
// READ CAPACITY, SET CD SPEED, READ CD and READ SUB-CHANNEL of the MCN and the ISRCs. Any other
// command fails as a drive's check condition (invalid operation code).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "drive.h"

namespace cdrom_double {

struct PacketResult {
    Sense sense;
    size_t transferred = 0;  // bytes placed in the buffer
    int32_t failedLba = -1;  // for a medium error: the sector that failed
    std::string logLine;     // what was asked, as the log names it
    long delayMs = 0;        // how long the drive takes to answer
};

PacketResult runPacket(Drive& drive, const uint8_t* cdb, uint8_t* buffer, size_t length);

// The 18 bytes of fixed-format sense data for a failed command.
void fillSense(const PacketResult& result, uint8_t* sense, size_t length);

}  // namespace cdrom_double
