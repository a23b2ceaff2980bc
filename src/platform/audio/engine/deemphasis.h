// The 50/15 µs de-emphasis of a disc mastered with pre-emphasis, as a first-order IIR at
// 44.1 kHz (within 0.1 dB of the analog curve up to 20 kHz), one filter per side.
#pragma once

#include "platform/internal.h"

#include <array>
#include <cstdint>
#include <span>

namespace tondel::platform {

class Deemphasis {
  public:
    // Filters interleaved stereo frames in place; the state carries on into the next call.
    void filter(std::span<std::int16_t> frames);
    // The next call starts afresh, as though its first frame had stood for ever before it:
    // a run entered at any sample begins without a step.
    void restart() { primed_ = false; }

  private:
    std::array<double, 2> input_{};   // x[n-1] per side
    std::array<double, 2> output_{};  // y[n-1] per side
    bool primed_ = false;
};

}  // namespace tondel::platform
