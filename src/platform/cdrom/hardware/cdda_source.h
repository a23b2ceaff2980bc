// A drive's audio sectors through libcdio's cdda reader, for the read-ahead's thread. Only
// the sectors of audio tracks are read from the drive; the rest is silence. A sector that
// will not read is silence and is not tried again, however many there are; a disc changed or
// taken out, as the drive reports it, ends the reading.
#pragma once

#include "platform/internal.h"

#include <memory>
#include <string>

#include "platform/cdrom/hardware/cdda_reader.h"
#include "platform/cdrom/hardware/read_ahead.h"
#include "platform/result.h"

namespace tondel::platform {

// Opens the device as settings say (read mode, speed), or one line naming the device and the
// reason. In a build without libcdio, always a failure.
Result<std::unique_ptr<ReadAheadSource>> openCddaSource(const CddaSettings& settings);

}  // namespace tondel::platform
