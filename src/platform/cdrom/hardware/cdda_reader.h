// The audio of a disc in a hardware CD drive, read digitally: libcdio's cdda reader (plain
// reads, or paranoia's checked ones) on a handle of its own, in a thread that reads seconds
// ahead of the play at a steady low speed. The drive's audio thread plays what it finds read.
#pragma once

#include "platform/internal.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/audio/disc_audio.h"
#include "platform/cdrom/hardware/digital_drive.h"
#include "platform/cdrom/hardware/read_ahead.h"
#include "platform/result.h"

namespace tondel::platform {

enum class CddaReadMode { Plain, Paranoia };

struct CddaSettings {
    std::string device;
    CddaReadMode mode = CddaReadMode::Plain;
    int speed = 4;  // x: a steady low speed, quiet and without the noise of fast reads
    int readAheadSeconds = 4;
};

class CddaReader final : public DeviceReader {
  public:
    CddaReader(std::unique_ptr<ReadAheadSource> source, const ReadAheadSettings& settings);
    // The sectors from the absolute frame `sector` (LBA + 150). What the drive does not
    // hold (before LBA 0, a data track, past the lead-out) is silence. A sector unreadable
    // or not read in time is silence, and the answer is false. Waits at most a second after
    // a jump and a quarter of a second otherwise.
    bool read(std::int64_t sector, std::span<std::uint8_t> out) override;
    // A disc change or removal met while reading: from then on everything reads as silence.
    bool discChanged() const override { return readAhead_.discChanged(); }

  private:
    ReadAhead readAhead_;
};

// The read-ahead for these settings: readAheadSeconds of sound.
ReadAheadSettings readAheadFor(const CddaSettings& settings);

// Opens settings.device for reading its audio. On failure, nullptr and one line in `error`
// naming the device and the reason.
Result<std::unique_ptr<CddaReader>> openCddaReader(const CddaSettings& settings);

}  // namespace tondel::platform
