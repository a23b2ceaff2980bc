// The WAV file back end (--audio file:PATH): what the stream carries, silence included, as
// RIFF 44,100 Hz 16-bit stereo PCM, written at the pace of the monotonic clock.
#pragma once

#include "platform/internal.h"

#include <cstdint>
#include <memory>
#include <string>

#include "platform/sound/pacer.h"
#include "platform/sound/sound_output.h"

namespace tondel::platform {

// The most sample bytes a RIFF file can describe (its size field counts 36 more), whole frames.
inline constexpr std::uint32_t kWavMaxDataBytes = 0xFFFFFFD8;

// One file for the whole run: the first open creates it afresh, a later open appends. The
// header's sizes are brought up to date at least once a second of the clock and at close,
// so the file can be read while it grows. A write that would pass maxDataBytes fails.
std::unique_ptr<SoundOutput> makeWavFileOutput(std::string path,
                                               PaceClock clock = monotonicPaceClock(),
                                               std::uint32_t maxDataBytes = kWavMaxDataBytes);

}  // namespace tondel::platform
