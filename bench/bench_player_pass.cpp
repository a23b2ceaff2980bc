// The cost of one pass of the main loop while the demo disc plays: the Device Status
// request of the poll, the Q-channel request(s) of the refresh, the status area and the
// big digits, on the headless front end and the virtual drive. Normal mode asks for the
// position once a pass, Shuffle twice (its own step reads the position first).
#include <benchmark/benchmark.h>

#include "support/player_drive_replies.h"
#include "support/player_screen.h"

namespace {

using namespace tondel;
using namespace tondel::testing;

void startPlaying(Rig& rig) {
    if (statusText() != "Stop") waitForStatus(rig, "Stop", 60'000);
    press(rig, "P");
}

void playingPass(benchmark::State& state, int playMode) {
    Rig rig;
    DriveReplies replies(rig.machine.interruptHandler(0x2F));
    rig.machine.setInterrupt(0x2F, &replies);
    startStopped(rig);
    while (rig.records.state.playMode != playMode) press(rig, "M");
    startPlaying(rig);
    const int qBefore = replies.requests(DriveReplies::kQChannel);
    long passes = 0;
    for (auto _ : state) {
        rig.pass();
        ++passes;
        if (rig.records.state.status != StPlaying) {
            state.PauseTiming();
            startPlaying(rig);
            state.ResumeTiming();
        }
    }
    state.counters["q_requests_per_pass"] =
        static_cast<double>(replies.requests(DriveReplies::kQChannel) - qBefore) /
        static_cast<double>(passes);
}

void BM_PlayingPassNormal(benchmark::State& state) {
    playingPass(state, ModeNormal);
}
void BM_PlayingPassShuffle(benchmark::State& state) {
    playingPass(state, ModeShuffle);
}

BENCHMARK(BM_PlayingPassNormal);
BENCHMARK(BM_PlayingPassShuffle);

}  // namespace
