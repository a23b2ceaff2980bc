// The audio a disc holds, as a drive's pickup reads it: sectors of 2,352 bytes, each 588
// stereo frames of 16-bit little-endian samples, left first. Built-in discs synthesize
// theirs; disc images and hardware drives read theirs from a file or a device.
#pragma once

#include "platform/internal.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace tondel::platform {

inline constexpr std::size_t kSectorBytes = 2352;
inline constexpr std::size_t kFramesPerSector = 588;  // stereo sample frames
inline constexpr int kSampleRate = 44100;
// Sectors a second, the frames of the Red Book's addresses (minutes, seconds, frames).
inline constexpr std::int64_t kFramesPerSecond = 75;

class DiscAudio {
  public:
    virtual ~DiscAudio() = default;
    // Reads the sectors from the absolute frame `sector` (75 a second, 0 = 0:00:00) on into `out`,
    // whose size is a whole number of sectors. What the source does not hold (a pregap or gap not
    // stored, a data track, anything past its end) reads as digital silence. Returns false when
    // some sector could not be read; that sector is silence too, and the play goes on. Called from
    // the audio thread, so an implementation must be safe to call from a thread of its own.
    virtual bool read(std::int64_t sector, std::span<std::uint8_t> out) = 0;
};

}  // namespace tondel::platform
