// What the terminal renderer sends when the play clock ticks: the player window is on the
// screen and one big digit of the time changes (a 3x3 glyph), as once a second in play.
// Reports the bytes per frame as the counter "bytes".
#include <benchmark/benchmark.h>

#include "cd/cd.h"
#include "display/digits.h"
#include "frame/frame.h"
#include "platform/console/terminal/renderer.h"
#include "support/screen_rig.h"

namespace {

using tondel::platform::ColourDepth;
using tondel::platform::Renderer;

void oneDigitChanges(benchmark::State& state, ColourDepth depth) {
    tondel::testing::ScreenRig rig;
    tondel::DigitFont() = tondel::makeFont();
    tondel::DISPWINDOW();
    tondel::DiscInfo time;
    time.minutes = 12;
    time.seconds = 34;
    tondel::SHOWTIME(time);
    Renderer renderer(depth);
    renderer.render(rig.console.screen(), {25, 80});
    std::size_t bytes = 0;
    long frames = 0;
    for (auto _ : state) {
        // 12:34 -> 12:35 -> 12:34 ...: only the seconds' units digit changes.
        time.seconds = time.seconds == 34 ? 35 : 34;
        tondel::SHOWTIME(time);
        const std::string sent = renderer.render(rig.console.screen(), {25, 80});
        bytes += sent.size();
        ++frames;
        benchmark::DoNotOptimize(sent.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes) / static_cast<double>(frames);
}

void BM_OneBigDigit256(benchmark::State& state) {
    oneDigitChanges(state, ColourDepth::Indexed256);
}
void BM_OneBigDigit16(benchmark::State& state) {
    oneDigitChanges(state, ColourDepth::Ansi16);
}

// A frame with nothing changed: what every idle wait costs.
void BM_UnchangedFrame(benchmark::State& state) {
    tondel::testing::ScreenRig rig;
    tondel::DISPWINDOW();
    Renderer renderer(ColourDepth::Indexed256);
    renderer.render(rig.console.screen(), {25, 80});
    for (auto _ : state) {
        const std::string sent = renderer.render(rig.console.screen(), {25, 80});
        benchmark::DoNotOptimize(sent.data());
    }
}

}  // namespace

BENCHMARK(BM_OneBigDigit256);
BENCHMARK(BM_OneBigDigit16);
BENCHMARK(BM_UnchangedFrame);
