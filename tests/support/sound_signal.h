// Measures on recorded samples, as a sound analyser would take them: frequency from the
// zero crossings, RMS level in dB, and the largest step from one sample to the next.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <stdexcept>
#include <vector>

#include "platform/audio/disc_audio.h"

namespace tondel::testing {

// One side (0 left, 1 right) of interleaved samples, frames [from, to).
inline std::vector<double> side(std::span<const std::int16_t> samples, int which, std::int64_t from,
                                std::int64_t to) {
    // A range past the samples is the test's own mistake: said at once, not read beyond.
    if (from < 0 || static_cast<std::size_t>(2 * to) > samples.size())
        throw std::out_of_range("side: frames past the samples");
    std::vector<double> out;
    for (std::int64_t i = from; i < to; ++i)
        out.push_back(samples[static_cast<std::size_t>(2 * i + which)]);
    return out;
}

// Hz, from the first to the last upward zero crossing (interpolated between samples).
inline double frequency(const std::vector<double>& x) {
    double first = -1, last = -1;
    int cycles = -1;
    for (std::size_t i = 1; i < x.size(); ++i) {
        if (x[i - 1] < 0 && x[i] >= 0) {
            const double at = static_cast<double>(i - 1) + -x[i - 1] / (x[i] - x[i - 1]);
            if (first < 0) first = at;
            last = at;
            ++cycles;
        }
    }
    if (cycles < 1) return 0;
    return cycles * platform::kSampleRate / (last - first);
}

inline double rmsDb(const std::vector<double>& x) {
    double sum = 0;
    for (double v : x) sum += v * v;
    return 10.0 * std::log10(sum / static_cast<double>(x.size()) / (32768.0 * 32768.0));
}

inline int largestStep(const std::vector<double>& x) {
    double step = 0;
    for (std::size_t i = 1; i < x.size(); ++i) step = std::max(step, std::abs(x[i] - x[i - 1]));
    return static_cast<int>(step);
}

}  // namespace tondel::testing
