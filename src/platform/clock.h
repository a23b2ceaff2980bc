// The monotonic clock every part of the platform keeps its times by: the terminal's waits,
// the drive's plays and its process's idle time.
#pragma once

#include "platform/internal.h"

#include <cstdint>

namespace tondel::platform {

// CLOCK_MONOTONIC in milliseconds.
std::int64_t monotonicClockMs();

}  // namespace tondel::platform
