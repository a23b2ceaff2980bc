// One device request round trip as the main loop makes it: the program builds the request
// header and control block, raises interrupt 2Fh, the CD extension decodes them from
// conventional memory, asks the virtual drive (playing the demo disc) and writes the
// answer back, and the program reads it. Device Status runs every pass, Q-channel twice.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "cd/cd.h"
#include "platform/cdrom/extension/cd_extension.h"
#include "platform/cdrom/virtual/builtin_discs.h"
#include "platform/cdrom/virtual/virtual_drive.h"
#include "platform/machine/machine_state.h"

namespace {

using namespace tondel;

struct PlayingDrive {
    std::int64_t nowMs = 0;
    platform::VirtualDrive drive{[this] { return nowMs; }, platform::builtInDisc("demo")};
    platform::CdExtension extension{&drive};
    platform::Machine machine;
    DriveState state{4};

    PlayingDrive() {
        machine.setInterrupt(0x2F, &extension);
        platform::installMachine(&machine);
        CDPLAY(state, 0x000200, RBTOSIERRA(RBSUBSTR(0x000200, 0x2D0C00)));
    }
    ~PlayingDrive() { platform::installMachine(nullptr); }

    // The clock moves on between requests, as between passes, but wraps after a minute so
    // that millions of iterations never reach the end of the play.
    void tick() { nowMs = (nowMs + 1) % 60'000; }
};

void DeviceStatus(benchmark::State& s) {
    PlayingDrive cd;
    for (auto _ : s) {
        cd.tick();
        benchmark::DoNotOptimize(CDDVSTATUS(cd.state));
    }
    if (!cd.state.busy) s.SkipWithError("the drive should be playing");
}
BENCHMARK(DeviceStatus);

void QChannel(benchmark::State& s) {
    PlayingDrive cd;
    DiscInfo disc;
    for (auto _ : s) {
        cd.tick();
        benchmark::DoNotOptimize(CDAUQINFO(cd.state, disc, 20));
    }
    if (disc.currentTrack == 0) s.SkipWithError("no position read");
}
BENCHMARK(QChannel);

void PlayRequest(benchmark::State& s) {
    PlayingDrive cd;
    for (auto _ : s) {
        cd.tick();
        benchmark::DoNotOptimize(CDPLAY(cd.state, 0x040C25, 4350));
    }
}
BENCHMARK(PlayRequest);

}  // namespace
