// The drive process's request round trip: one message to tondel-drive's code (served by a
// forked child in a private runtime folder) and its reply, as the player's remote drive
// sends it; Device Status and the Q channel, which the main loop asks every pass.
#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/cdrom/remote/drive_link.h"
#include "platform/cdrom/remote/remote_drive.h"
#include "platform/drive/drive_server.h"

namespace {

using namespace tondel::platform;

std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A drive in a child process, playing the demo disc, and a player's link to it.
struct ServedDrive {
    std::string folder;
    pid_t child = -1;
    std::unique_ptr<DriveLink> link;
    std::unique_ptr<RemoteDrive> drive;

    ServedDrive() {
        char pattern[] = "/tmp/tondel-bench-XXXXXX";
        folder = ::mkdtemp(pattern);
        DriveServerSettings settings;
        settings.place = socketPlace(folder.c_str(), ::getuid());
        settings.audio = AudioSetting{"none", ""};
        settings.allowedUid = ::getuid();
        child = ::fork();
        if (child == 0) {
            std::ofstream log("/dev/null");
            ::_exit(serveDrive(settings, log));
        }
        link = std::make_unique<DriveLink>(DriveLinkSettings{settings.place, "", {}, false, nowMs});
        for (int i = 0; i < 200 && !link->open(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        drive = std::make_unique<RemoteDrive>(*link);
        drive->play(150, 45 * 60 * 75);
    }
    ~ServedDrive() {
        drive.reset();
        link.reset();
        ::kill(child, SIGTERM);
        ::waitpid(child, nullptr, 0);
        std::filesystem::remove_all(folder);
    }
};

void BM_DeviceStatusRoundTrip(benchmark::State& state) {
    ServedDrive served;
    for (auto _ : state) benchmark::DoNotOptimize(served.drive->deviceStatus());
    if (!served.link->connected()) state.SkipWithError("the drive did not answer");
}
BENCHMARK(BM_DeviceStatusRoundTrip)->Unit(benchmark::kMicrosecond);

void BM_QChannelRoundTrip(benchmark::State& state) {
    ServedDrive served;
    QChannelInfo q;
    for (auto _ : state) benchmark::DoNotOptimize(served.drive->qChannel(q));
    if (!served.link->connected()) state.SkipWithError("the drive did not answer");
}
BENCHMARK(BM_QChannelRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace
