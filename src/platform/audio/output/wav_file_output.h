// The WAV file back end (--audio file:PATH): what the stream carries, silence included, as
// RIFF 44,100 Hz 16-bit stereo PCM, written at the pace of the monotonic clock.
#pragma once

#include "platform/internal.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <sys/types.h>

#include "platform/audio/output/pacer.h"
#include "platform/audio/output/sound_output.h"

namespace tondel::platform {

// The most sample bytes a RIFF file can describe (its size field counts 36 more), whole frames.
inline constexpr std::uint32_t kWavMaxDataBytes = 0xFFFFFFD8;

// How the samples and the header reach the file: write(2) and pwrite(2), or a test's
// stand-in that fails as a full disk would. Each returns what the system call returns, with
// errno set on failure.
struct FileWrites {
    std::function<ssize_t(int fd, const void* bytes, std::size_t size)> append;
    std::function<ssize_t(int fd, const void* bytes, std::size_t size, off_t at)> writeAt;
};
FileWrites systemFileWrites();

// One recording across runs: a missing (or empty) file is begun, a WAV this back end wrote
// is continued after the samples it holds, its header's sizes taken from the file's length
// (a drive that was killed left them behind), and anything else is refused untouched, as is
// a path that is no regular file. The header's sizes are brought up to date at least once
// a second of the clock and at close, so the file can be read while it grows. A write that
// would pass maxDataBytes fails; a write that fails says why in writeError().
std::unique_ptr<SoundOutput> makeWavFileOutput(std::string path,
                                               PaceClock clock = monotonicPaceClock(),
                                               std::uint32_t maxDataBytes = kWavMaxDataBytes,
                                               FileWrites writes = systemFileWrites());

}  // namespace tondel::platform
