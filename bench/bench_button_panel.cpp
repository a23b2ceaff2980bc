// The drawing the refresh does on every pass of the main loop: the main panel's buttons
// when none is marked (the usual case) and when all fourteen are, and the track number and
// time in big digits, on the headless console.
#include <benchmark/benchmark.h>

#include "buttons/buttons.h"
#include "cd/cd.h"
#include "display/digits.h"
#include "frame/frame.h"
#include "platform/console/console.h"
#include "support/screen_rig.h"

namespace {

using namespace tondel;

struct Panel {
    testing::ScreenRig rig;
    ButtonTable buttons;
    DriveState drive;
    Panel() {
        DISPWINDOW();
        INITBOUTON(buttons, drive);
        DigitFont() = makeFont();
        DISPLAYBOU(buttons);
    }
    ~Panel() { DigitFont() = DigitFontTable{}; }
};

void UnmarkedPanel(benchmark::State& s) {
    Panel panel;
    for (auto _ : s) benchmark::DoNotOptimize(DISPLAYBOU(panel.buttons));
}
BENCHMARK(UnmarkedPanel);

void WholePanel(benchmark::State& s) {
    Panel panel;
    for (auto _ : s) {
        for (int index = 1; index <= 14; ++index) NEWETATBOU(panel.buttons, index, Up);
        benchmark::DoNotOptimize(DISPLAYBOU(panel.buttons));
    }
}
BENCHMARK(WholePanel);

void TrackAndTime(benchmark::State& s) {
    Panel panel;
    DiscInfo time;
    int second = 0;
    for (auto _ : s) {
        time.minutes = 12;
        time.seconds = second++ % 60;
        SHOWTRACK(7);
        SHOWTIME(time);
    }
}
BENCHMARK(TrackAndTime);

}  // namespace
