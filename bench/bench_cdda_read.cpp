// The digital reader of a hardware drive against the CD drive test double (the binary starts
// itself again with the double preloaded): the CPU it takes per second of audio read, plain
// and with paranoia; what a jump costs until its first sectors are ready; and the heap the
// read-ahead holds once full. The double's own work (making the samples a drive would read)
// is counted in the CPU figure; `double_ms_per_audio_s` shows how much of it that is.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cdrom_double/double_samples.h"
#include "platform/audio/disc_audio.h"
#include "platform/cdrom/hardware/cdda_reader.h"

namespace {

using namespace tondel::platform;

constexpr std::int64_t kLeadIn = 150;
constexpr std::int64_t kBlock = 4;     // sectors the audio thread reads at a time
constexpr std::int64_t kSeconds = 30;  // of audio read per iteration

double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

std::unique_ptr<CddaReader> openReader(CddaReadMode mode) {
    CddaSettings settings;
    settings.device = std::getenv("TONDEL_CDROM_DOUBLE_DEVICE");
    settings.mode = mode;
    auto audio = openCddaReader(settings);
    if (!audio) {
        std::fprintf(stderr, "%s\n", audio.error().c_str());
        return nullptr;
    }
    return *std::move(audio);
}

// Reads `seconds` of audio from `lba` on, as the audio thread does; false on a miss.
bool readOn(CddaReader& audio, std::int64_t lba, std::int64_t seconds) {
    std::vector<std::uint8_t> out(kBlock * kSectorBytes);
    bool ok = true;
    for (std::int64_t at = lba; at < lba + seconds * 75; at += kBlock) {
        ok = audio.read(at + kLeadIn, out) && ok;
        benchmark::DoNotOptimize(out.data());
    }
    return ok;
}

void ReadAudio(benchmark::State& state, CddaReadMode mode) {
    double cpuMs = 0;
    for (auto _ : state) {
        const double before = processCpuMs();
        std::unique_ptr<CddaReader> audio = openReader(mode);
        if (!audio || !readOn(*audio, 0, kSeconds)) state.SkipWithError("a read failed");
        audio.reset();
        cpuMs += processCpuMs() - before;
    }
    state.counters["cpu_ms_per_audio_s"] =
        benchmark::Counter(cpuMs / kSeconds, benchmark::Counter::kAvgIterations);
    // What the double itself spends making those samples, for comparison.
    std::vector<std::uint8_t> sector(kSectorBytes);
    const double before = processCpuMs();
    for (std::int64_t lba = 0; lba < kSeconds * 75; ++lba) {
        cdrom_double::fillAudioSector(lba, sector.data());
        benchmark::DoNotOptimize(sector.data());
    }
    state.counters["double_ms_per_audio_s"] = (processCpuMs() - before) / kSeconds;
}

// Each iteration jumps far from the last and reads the first block there.
void Jump(benchmark::State& state, CddaReadMode mode) {
    std::unique_ptr<CddaReader> audio = openReader(mode);
    if (!audio) {
        state.SkipWithError("cannot open");
        return;
    }
    std::vector<std::uint8_t> out(kBlock * kSectorBytes);
    std::int64_t lba = 0;
    for (auto _ : state) {
        lba = (lba + 4567) % 13000;
        if (!audio->read(lba + kLeadIn, out)) state.SkipWithError("a read failed");
    }
}

// The heap in use once the read-ahead is full, less the heap before the reader opened.
void HeapWhenFull(benchmark::State& state, CddaReadMode mode) {
    double kib = 0;
    for (auto _ : state) {
        const auto before = static_cast<double>(mallinfo2().uordblks);
        std::unique_ptr<CddaReader> audio = openReader(mode);
        if (!audio || !readOn(*audio, 1000, state.range(0))) state.SkipWithError("a read failed");
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the read-ahead fills
        kib = (static_cast<double>(mallinfo2().uordblks) - before) / 1024;
    }
    state.counters["heap_kib"] = kib;
}

BENCHMARK_CAPTURE(ReadAudio, Plain, CddaReadMode::Plain)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK_CAPTURE(ReadAudio, Paranoia, CddaReadMode::Paranoia)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK_CAPTURE(Jump, Plain, CddaReadMode::Plain)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(Jump, Paranoia, CddaReadMode::Paranoia)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
// After 1, 60 and 150 seconds of audio read, to show whether the heap grows with the play.
BENCHMARK_CAPTURE(HeapWhenFull, Plain, CddaReadMode::Plain)
    ->Arg(1)
    ->Arg(60)
    ->Arg(150)
    ->Iterations(3);
BENCHMARK_CAPTURE(HeapWhenFull, Paranoia, CddaReadMode::Paranoia)
    ->Arg(1)
    ->Arg(60)
    ->Arg(150)
    ->Iterations(3);

[[noreturn]] void restartWithTheDouble(char** argv) {
    char scratch[] = "/tmp/tondel-cdda-bench-XXXXXX";
    if (mkdtemp(scratch) == nullptr) std::abort();
    const std::string dir = scratch;
    std::filesystem::create_symlink("/dev/full", dir + "/cdrom");
    setenv("TONDEL_CDROM_DOUBLE_DEVICE", (dir + "/cdrom").c_str(), 1);
    setenv("TONDEL_CDROM_DOUBLE_BENCH_DIR", dir.c_str(), 1);
    setenv("LD_PRELOAD", TONDEL_CDROM_DOUBLE_PRELOAD, 1);
    execv("/proc/self/exe", argv);
    std::perror("execv");
    std::abort();
}

}  // namespace

int main(int argc, char** argv) {
    const char* dir = std::getenv("TONDEL_CDROM_DOUBLE_BENCH_DIR");
    if (dir == nullptr) restartWithTheDouble(argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(dir);
    return 0;
}
