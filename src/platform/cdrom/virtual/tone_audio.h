// The built-in discs' audio: each audio track carries a sine tone that names it, so a
// capture of the output shows which track and which position is playing.
#pragma once

#include "platform/internal.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/disc_audio.h"
#include "platform/cdrom/disc/disc.h"

namespace tondel::platform {

// -12 dBFS: the peak of every tone.
inline constexpr double kToneAmplitude = 32767.0 * 0.251188643150958;  // 10^(-12/20)
// The tones fade in and out over 10 ms at the edges of a track's audio, as recorded music
// does, so that playing across a track boundary does not click.
inline constexpr std::int64_t kToneEdgeSamples = kSampleRate / 100;

// Track k's pitch on the left: 220 Hz x 2^((k-1)/12). The right side sounds 1.25 times
// higher, so that swapped channels show.
double toneFrequency(int track);
inline constexpr double kRightToneRatio = 1.25;

// Sample `n` (absolute, from 0:00:00) of a tone of `frequency` without edges: phase
// continuous in the absolute sample index, so any sector can be read on its own.
double toneValue(double frequency, std::int64_t n);

class ToneAudio final : public DiscAudio {
  public:
    explicit ToneAudio(const Disc& disc);
    bool read(std::int64_t sector, std::span<std::uint8_t> out) override;

  private:
    struct Span {
        std::int64_t begin = 0;  // absolute frames, [begin, end)
        std::int64_t end = 0;
        double left = 0;  // Hz
        double right = 0;
    };
    const Span* spanAt(std::int64_t sector) const;
    void renderSector(const Span& span, std::int64_t sector, std::uint8_t* out) const;

    std::vector<Span> spans_;  // the audio tracks' sounding parts, in disc order
};

}  // namespace tondel::platform
