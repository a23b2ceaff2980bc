// The audio thread's own work for one second of sound, without an output: the built-in
// disc's tone synthesized sector by sector and the renderer's block of 588 frames, at full
// level (the samples pass unchanged), with the mixer lowered (a gain on every sample), and
// with the whole disc flagged as pre-emphasised (the de-emphasis filter on every sample).
// One iteration is one second of sound, so its time over 10,000 is the share of a core in %.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/engine/audio_renderer.h"
#include "platform/cdrom/virtual/builtin_discs.h"

namespace {

using namespace tondel::platform;

constexpr std::int64_t kBlock = static_cast<std::int64_t>(kFramesPerSector);

void renderOneSecond(benchmark::State& s, VolumeRegisters levels, bool flagged = false) {
    Disc disc = *builtInDisc("demo");
    if (flagged) {
        for (DiscTrack& track : disc.tracks) track.preEmphasis = true;
    }
    PlayState play;
    play.mode = AudioMode::Playing;
    play.anchorFrame = msfFrames(0, 2, 0);
    play.endFrame = disc.leadOut - 150;
    play.audio = disc.audio;
    play.emphasis = preEmphasisSpans(disc);
    play.generation = 1;
    auto renderer = std::make_unique<AudioRenderer>();
    std::vector<std::int16_t> block(2 * kBlock);
    std::vector<StreamPiece> pieces;
    for (auto _ : s) {
        for (int i = 0; i < kSampleRate / kBlock; ++i) {  // 75 blocks: one second
            pieces.clear();
            renderer->render(play, levels, block, pieces);
            benchmark::DoNotOptimize(block.data());
        }
        // At the disc's end the play starts again: every second measured is one of sound.
        if (!renderer->sounding()) {
            s.PauseTiming();
            renderer = std::make_unique<AudioRenderer>();
            s.ResumeTiming();
        }
    }
}

void FullLevel(benchmark::State& s) {
    renderOneSecond(s, VolumeRegisters{0xFF, 0xFF});
}
void MixerLowered(benchmark::State& s) {
    renderOneSecond(s, VolumeRegisters{0xCC, 0xDB});
}

void Deemphasised(benchmark::State& s) {
    renderOneSecond(s, VolumeRegisters{0xFF, 0xFF}, true);
}

BENCHMARK(FullLevel)->Unit(benchmark::kMicrosecond);
BENCHMARK(MixerLowered)->Unit(benchmark::kMicrosecond);
BENCHMARK(Deemphasised)->Unit(benchmark::kMicrosecond);

}  // namespace
