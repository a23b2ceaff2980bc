// Synthesized tones for the built-in discs: one sine a side, computed per sector from its
// absolute phase and carried through the sector by rotation (two sines a sector, not one a
// sample, to keep the audio thread cheap). Pregaps, data tracks and the lead-out are silent.
#include "platform/cdrom/virtual/tone_audio.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace tondel::platform {
namespace {

// The cycles a tone has run through by sample n, modulo 1. The whole seconds are taken
// apart from the rest, so the fraction stays precise at the end of a long disc.
double cyclePhase(double frequency, std::int64_t n) {
    const std::int64_t seconds = n / kSampleRate;
    const std::int64_t rest = n % kSampleRate;
    const double whole = frequency * static_cast<double>(seconds);
    const double part = frequency * static_cast<double>(rest) / kSampleRate;
    const double cycles = (whole - std::floor(whole)) + part;
    return cycles - std::floor(cycles);
}

// 0 at an edge, rising to 1 over kToneEdgeSamples (raised cosine: no corner either end).
double edgeGain(std::int64_t fromEdge) {
    if (fromEdge >= kToneEdgeSamples) return 1.0;
    const double x = (static_cast<double>(fromEdge) + 0.5) / kToneEdgeSamples;
    return 0.5 - 0.5 * std::cos(std::numbers::pi * x);
}

// Rounds to the nearest integer, ties to even, as std::lrint does in the default rounding
// mode, without its call into the maths library: adding 1.5 x 2^52 leaves no fraction bits.
double roundToInteger(double value) {
    constexpr double kShift = 6755399441055744.0;
    return (value + kShift) - kShift;
}

void putSample(std::uint8_t* out, double value) {
    const auto sample = static_cast<std::int16_t>(roundToInteger(value));
    const auto bits = static_cast<std::uint16_t>(sample);
    out[0] = static_cast<std::uint8_t>(bits & 0xFF);
    out[1] = static_cast<std::uint8_t>(bits >> 8);
}

// The rotation's product, without the checks for infinities and NaNs that the library's
// complex product makes (none arise here).
std::complex<double> multiply(std::complex<double> a, std::complex<double> b) {
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

}  // namespace

double toneFrequency(int track) {
    return 220.0 * std::pow(2.0, (track - 1) / 12.0);
}

double toneValue(double frequency, std::int64_t n) {
    return kToneAmplitude * std::sin(2.0 * std::numbers::pi * cyclePhase(frequency, n));
}

ToneAudio::ToneAudio(const Disc& disc) {
    for (std::size_t i = 0; i < disc.tracks.size(); ++i) {
        if (disc.tracks[i].data) continue;
        std::int64_t end = disc.leadOut;
        if (i + 1 < disc.tracks.size()) {
            const DiscTrack& next = disc.tracks[i + 1];
            end = next.data ? next.start : next.start - kPregapFrames;
        }
        const double left = toneFrequency(disc.firstTrack + static_cast<int>(i));
        spans_.push_back(
            {disc.tracks[i].start, std::min(end, disc.leadOut), left, left * kRightToneRatio});
    }
}

const ToneAudio::Span* ToneAudio::spanAt(std::int64_t sector) const {
    for (const Span& span : spans_) {
        if (sector >= span.begin && sector < span.end) return &span;
    }
    return nullptr;
}

void ToneAudio::renderSector(const Span& span, std::int64_t sector, std::uint8_t* out) const {
    const std::int64_t first = sector * static_cast<std::int64_t>(kFramesPerSector);
    const std::int64_t begin = span.begin * static_cast<std::int64_t>(kFramesPerSector);
    const std::int64_t end = span.end * static_cast<std::int64_t>(kFramesPerSector);
    const double tau = 2.0 * std::numbers::pi;
    std::complex<double> left = std::polar(kToneAmplitude, tau * cyclePhase(span.left, first));
    std::complex<double> right = std::polar(kToneAmplitude, tau * cyclePhase(span.right, first));
    const std::complex<double> stepLeft = std::polar(1.0, tau * span.left / kSampleRate);
    const std::complex<double> stepRight = std::polar(1.0, tau * span.right / kSampleRate);
    const auto frames = static_cast<std::int64_t>(kFramesPerSector);
    // Most sectors lie clear of both edges: their samples need no edge gain.
    const bool clear =
        first - begin >= kToneEdgeSamples && end - (first + frames) >= kToneEdgeSamples;
    for (std::int64_t i = 0; i < frames; ++i) {
        const std::int64_t n = first + i;
        const double edge = clear ? 1.0 : edgeGain(std::min(n - begin, end - 1 - n));
        putSample(out + 4 * i, edge * left.imag());
        putSample(out + 4 * i + 2, edge * right.imag());
        left = multiply(left, stepLeft);
        right = multiply(right, stepRight);
    }
}

bool ToneAudio::read(std::int64_t sector, std::span<std::uint8_t> out) {
    for (std::size_t offset = 0; offset + kSectorBytes <= out.size(); offset += kSectorBytes) {
        const std::int64_t at = sector + static_cast<std::int64_t>(offset / kSectorBytes);
        if (const Span* span = spanAt(at)) {
            renderSector(*span, at, out.data() + offset);
        } else {
            std::fill_n(out.data() + offset, kSectorBytes, std::uint8_t{0});
        }
    }
    return true;
}

}  // namespace tondel::platform
