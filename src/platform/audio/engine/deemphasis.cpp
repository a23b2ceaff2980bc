// y[n] = b0·x[n] + b1·x[n-1] + a1·y[n-1]: the bilinear 50/15 µs shelf, whose gain is 1 at
// 0 Hz and falls towards -10 dB near 20 kHz. Its impulse response is positive throughout,
// so no output exceeds the largest input: nothing clips.
#include "platform/audio/engine/deemphasis.h"

#include <algorithm>
#include <cmath>

namespace tondel::platform {
namespace {

constexpr double kB0 = 0.45995452;
constexpr double kB1 = -0.08782334;
constexpr double kA1 = 0.62786882;

}  // namespace

void Deemphasis::filter(std::span<std::int16_t> frames) {
    if (frames.size() < 2) return;
    if (!primed_) {
        // Standing on one value the filter gives that value: no step where it begins.
        for (std::size_t side = 0; side < 2; ++side) input_[side] = output_[side] = frames[side];
        primed_ = true;
    }
    for (std::size_t i = 0; i + 1 < frames.size(); i += 2) {
        for (std::size_t side = 0; side < 2; ++side) {
            std::int16_t& sample = frames[i + side];
            const double x = sample;
            const double y = kB0 * x + kB1 * input_[side] + kA1 * output_[side];
            input_[side] = x;
            output_[side] = y;
            sample = static_cast<std::int16_t>(std::clamp(std::lrint(y), -32768L, 32767L));
        }
    }
}

}  // namespace tondel::platform
