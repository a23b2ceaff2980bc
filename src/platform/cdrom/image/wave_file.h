// The RIFF chunks of a WAVE file walked to its sample data: where the "data" chunk's bytes
// lie, once the "fmt " chunk says they are CD audio (44.1 kHz, 16-bit, 2 channels, PCM).
#pragma once

#include "platform/internal.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "platform/cdrom/image/cue/cue_sheet.h"

namespace tondel::platform {

// Reads bytes of the file at an offset into `out`; returns how many it read (fewer at the
// end of the file, 0 past it or on an error).
using ReadAt = std::function<std::size_t(std::uint64_t offset, std::span<std::uint8_t> out)>;

// The data chunk of a file of `fileBytes` bytes, or a one-line error naming `name`. A data
// chunk that claims more than the file holds is cut to what it holds.
CueFileProbe walkWave(const ReadAt& readAt, std::uint64_t fileBytes, const std::string& name);

}  // namespace tondel::platform
