// The drive's process: its socket folder's checks, the credential check on accept, the one
// lock, a stale socket or a planted link at the socket's path, "off", the idle exit, a
// socket handed over by systemd, and clients that never read or are more than descriptors.
// The drive runs in a forked child of the test, served by the same code tondel-drive runs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <sstream>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/cdrom/remote/drive_link.h"
#include "platform/cdrom/remote/remote_drive.h"
#include "platform/cdrom/virtual/builtin_discs.h"
#include "platform/drive/drive_server.h"
#include "platform/drive_protocol/packet_socket.h"
#include "platform/lookup/http_get.h"
#include "support/drive_runtime.h"
#include "support/result_check.h"

namespace {

using namespace tondel::platform;
using tondel::testing::DriveRuntime;
using tondel::testing::eventually;
using tondel::testing::failureOf;
using tondel::testing::nowMs;
using tondel::testing::succeeded;

DriveServerSettings serverSettings(const DriveRuntime& runtime) {
    DriveServerSettings settings;
    settings.place = runtime.place;
    settings.disc = "short";
    settings.audio = AudioSetting{"none", ""};
    settings.allowedUid = ::getuid();
    return settings;
}

// A drive served in a child process, which runs `inChild` first; waited for (or killed)
// when it goes out of scope.
class ChildDrive {
  public:
    // `inChild` runs in the child before it serves (a limit set, a descriptor handed over).
    explicit ChildDrive(const DriveServerSettings& settings,
                        const std::function<void()>& inChild = {}) {
        EXPECT_TRUE(tondel::testing::succeeded(prepareSocketFolder(settings.place, ::getuid())))
            << "the folder for the log";
        pid_ = ::fork();
        if (pid_ == 0) {
            // Descriptor 3 is taken first, so that the log never gets the one a test hands
            // over as systemd's socket.
            if (::fcntl(3, F_GETFD) < 0) ::dup2(::open("/dev/null", O_RDONLY), 3);
            std::ofstream log(settings.place.log, std::ios::app);
            log << std::unitbuf;
            if (inChild) inChild();
            ::_exit(serveDrive(settings, log));
        }
    }
    ~ChildDrive() {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // The exit status once the child has ended within `limit`; -1 while it runs on.
    int exitWithin(std::chrono::milliseconds limit) {
        int status = 0;
        const bool ended = eventually(
            [&] { return exited_ || (exited_ = ::waitpid(pid_, &status, WNOHANG) == pid_); },
            limit);
        if (!ended) return -1;
        if (status_ < 0) status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        return status_;
    }

    pid_t pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
    bool exited_ = false;
    int status_ = -1;
};

DriveLinkSettings linkSettings(const DriveRuntime& runtime) {
    return DriveLinkSettings{runtime.place, "", {}, false, nowMs};
}

bool socketAnswers(const DriveRuntime& runtime) {
    DriveLink link(linkSettings(runtime));
    return link.open() && link.request(makeMessage(MessageKind::DeviceStatus)).has_value();
}

// The CPU time a process has used, user and system, in clock ticks.
long cpuTicks(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string line((std::istreambuf_iterator<char>(stat)), {});
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    long utime = 0;
    long stime = 0;
    for (int i = 3; i <= 13; ++i) fields >> field;  // state .. cmajflt
    fields >> utime >> stime;
    return utime + stime;
}

// How many lines of `log` match `line`, and how many more like them they say were not logged.
std::pair<int, int> linesAndHeld(const std::string& log, const std::string& line) {
    const std::regex held(" \\(([0-9]+) more like it not logged\\)");
    std::istringstream lines(log);
    int count = 0;
    int more = 0;
    for (std::string text; std::getline(lines, text);) {
        if (text.find(line) == std::string::npos) continue;
        ++count;
        std::smatch match;
        if (std::regex_search(text, match, held)) more += std::stoi(match[1]);
    }
    return {count, more};
}

mode_t modeOf(const std::string& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode;
}

TEST(DriveSocketFolder, IsMadePrivateAndRefusedWhenOthersCouldReachIt) {
    DriveRuntime runtime;
    std::string error;
    ASSERT_TRUE(succeeded(prepareSocketFolder(runtime.place, ::getuid())));
    EXPECT_EQ(modeOf(runtime.place.folder) & 0777, 0700u);

    // The mode as chmod spells it: the sticky bit of a shared folder shows.
    for (const auto& [mode, shown] :
         {std::pair{0750, "(mode 0750, wanted 0700)"}, std::pair{01777, "(mode 1777, wanted 0700)"},
          std::pair{0701, "(mode 0701, wanted 0700)"}}) {
        ASSERT_EQ(::chmod(runtime.place.folder.c_str(), static_cast<mode_t>(mode)), 0);
        error = failureOf(prepareSocketFolder(runtime.place, ::getuid()));
        EXPECT_NE(error.find(std::string("open to other users ") + shown), std::string::npos)
            << error;
    }
    ASSERT_EQ(::chmod(runtime.place.folder.c_str(), 0700), 0);

    error = failureOf(prepareSocketFolder(runtime.place, ::getuid() + 1));
    EXPECT_NE(error.find("belongs to another user"), std::string::npos) << error;

    // A link to a private folder of ours is still refused: lstat sees the link itself.
    const std::string real = runtime.folder() + "/real";
    ASSERT_EQ(::mkdir(real.c_str(), 0700), 0);
    std::filesystem::remove_all(runtime.place.folder);
    ASSERT_EQ(::symlink(real.c_str(), runtime.place.folder.c_str()), 0);
    error = failureOf(prepareSocketFolder(runtime.place, ::getuid()));
    EXPECT_NE(error.find("is a symbolic link"), std::string::npos) << error;

    std::filesystem::remove(runtime.place.folder);
    std::ofstream(runtime.place.folder) << "a file";
    error = failureOf(prepareSocketFolder(runtime.place, ::getuid()));
    EXPECT_NE(error.find("is not a folder"), std::string::npos) << error;
}

TEST(DriveSocketFolder, PlacesAndTheLongestPathAUnixSocketTakes) {
    EXPECT_EQ(socketPlace("/run/user/7", 7).socket, "/run/user/7/tondel/drive.sock");
    EXPECT_EQ(socketPlace(nullptr, 7).socket, "/tmp/tondel-7/drive.sock");
    EXPECT_EQ(socketPlace("", 7).folder, "/tmp/tondel-7");
    // A relative runtime folder is ignored, as the XDG rules say: it would name another
    // folder in every working folder.
    EXPECT_EQ(socketPlace("run/user/7", 7).folder, "/tmp/tondel-7");
    EXPECT_EQ(socketPlace("./run", 7).folder, "/tmp/tondel-7");

    DriveRuntime runtime;
    const std::size_t room = sizeof(sockaddr_un{}.sun_path) - 1;  // 107 bytes and a NUL
    const std::size_t fixed = std::string("/tondel/drive.sock").size();
    for (const std::size_t total : {room, room + 1}) {
        std::string base = runtime.folder() + "/";
        base += std::string(total - fixed - base.size(), 'd');
        ASSERT_EQ(::mkdir(base.c_str(), 0700), 0);
        const SocketPlace place = socketPlace(base.c_str(), ::getuid());
        ASSERT_EQ(place.socket.size(), total);
        const Done prepared = prepareSocketFolder(place, ::getuid());
        EXPECT_EQ(prepared.ok(), total == room) << failureOf(prepared);
        if (total > room) {
            EXPECT_NE(failureOf(prepared).find("too long for a Unix socket"), std::string::npos);
        }
    }
}

// Each refusal is logged, but a burst of them makes about a line a second, each saying
// how many it stands for.
TEST(DriveServer, ServesItsUserAndRefusesAnotherUidInFewLines) {
    DriveRuntime runtime;
    DriveServerSettings settings = serverSettings(runtime);
    settings.allowedUid = ::getuid() + 1;  // as if we were someone else
    ChildDrive drive(settings);
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(runtime.place.socket); }));
    EXPECT_EQ(modeOf(runtime.place.socket) & 0777, 0600u);
    const int fd = connectSocket(runtime.place.socket);
    ASSERT_GE(fd, 0);  // the kernel takes the connection; the drive closes it at accept
    sendMessage(fd, makeMessage(MessageKind::DeviceStatus));
    EXPECT_EQ(receiveMessage(fd).what, Received::Closed);
    ::close(fd);
    const std::string refused = "refused a connection from uid " + std::to_string(::getuid());
    EXPECT_NE(runtime.log().find(refused), std::string::npos) << runtime.log();

    const std::int64_t startMs = nowMs();
    int tried = 1;
    for (; tried < 300; ++tried) {
        const int another = connectSocket(runtime.place.socket);
        ASSERT_GE(another, 0);
        ::close(another);
    }
    // One more now and then, until a line has said the count of all before it.
    EXPECT_TRUE(eventually(
        [&] {
            const int another = connectSocket(runtime.place.socket);
            if (another >= 0) ::close(another);
            tried += another >= 0 ? 1 : 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const auto [lines, held] = linesAndHeld(runtime.log(), refused);
            return lines + held == tried;
        },
        std::chrono::milliseconds(5000)))
        << runtime.log();
    const auto [lines, held] = linesAndHeld(runtime.log(), refused);
    EXPECT_LE(lines, (nowMs() - startMs) / 1000 + 2) << runtime.log();
    EXPECT_GT(held, 0);
}

TEST(DriveServer, OneDriveHoldsTheLockAndOffEndsItWithTheDoorUnlocked) {
    DriveRuntime runtime;
    ChildDrive drive(serverSettings(runtime));
    ASSERT_TRUE(eventually([&] { return socketAnswers(runtime); }));
    std::ostringstream log;
    EXPECT_EQ(serveDrive(serverSettings(runtime), log), kServerAlreadyRunning);
    EXPECT_TRUE(socketAnswers(runtime));  // the second one left the first one's socket alone

    DriveLink player(linkSettings(runtime));
    std::string error;
    ASSERT_TRUE(succeeded(player.open()));
    RemoteDrive remote(player);
    ASSERT_EQ(remote.lockDoor(true), DeviceError::None);
    DriveLink panel(linkSettings(runtime));
    ASSERT_TRUE(succeeded(panel.open()));
    ASSERT_TRUE(panel.request(makeMessage(MessageKind::Off)).has_value());
    EXPECT_EQ(drive.exitWithin(std::chrono::milliseconds(2000)), kServerDone);
    EXPECT_FALSE(std::filesystem::exists(runtime.place.socket));
    EXPECT_NE(runtime.log().find("door unlocked on the way out"), std::string::npos);
    // The player was told: it shows a drive that is gone, and does not look for another.
    EXPECT_EQ(remote.deviceStatus(), kStatusGone);
    EXPECT_TRUE(player.driveLeft());
}

TEST(DriveServer, AStaleSocketOrAPlantedLinkIsReplacedAndNotFollowed) {
    DriveRuntime runtime;
    std::string error;
    ASSERT_TRUE(succeeded(prepareSocketFolder(runtime.place, ::getuid())));
    const std::string victim = runtime.folder() + "/victim";
    std::ofstream(victim) << "keep me";
    for (const bool planted : {false, true}) {
        if (planted) {
            std::filesystem::remove(runtime.place.socket);  // the last round's drive
            ASSERT_EQ(::symlink(victim.c_str(), runtime.place.socket.c_str()), 0);
        } else {
            const auto stale = listenSocket(runtime.place.socket);  // a drive that died
            ASSERT_TRUE(succeeded(stale));
            ::close(*stale);
        }
        ChildDrive drive(serverSettings(runtime));
        ASSERT_TRUE(eventually([&] { return socketAnswers(runtime); })) << planted;
        EXPECT_TRUE(S_ISSOCK(modeOf(runtime.place.socket)));
        std::ifstream kept(victim);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep me");
    }
}

TEST(DriveServer, EndsWhenIdleWithNoClientButNotWhileOneIsConnected) {
    DriveRuntime runtime;
    DriveServerSettings settings = serverSettings(runtime);
    settings.idleExitMs = 500;
    ChildDrive drive(settings);
    std::optional<DriveLink> player(std::in_place, linkSettings(runtime));
    std::string error;
    ASSERT_TRUE(eventually([&] { return player->open().ok(); }));
    EXPECT_EQ(drive.exitWithin(std::chrono::milliseconds(900)), -1);
    player.reset();
    // The idle time counts from the last client's leaving, not from the start.
    EXPECT_EQ(drive.exitWithin(std::chrono::milliseconds(200)), -1);
    EXPECT_EQ(drive.exitWithin(std::chrono::milliseconds(2000)), kServerDone);
    EXPECT_FALSE(std::filesystem::exists(runtime.place.socket));
}

TEST(DriveServer, AMisshapenMessageDropsOnlyThatClient) {
    DriveRuntime runtime;
    ChildDrive drive(serverSettings(runtime));
    ASSERT_TRUE(eventually([&] { return socketAnswers(runtime); }));
    const int rude = connectSocket(runtime.place.socket);
    ASSERT_GE(rude, 0);
    const std::uint8_t junk[] = {3, 0, 0, 0};  // TrackInfo without its track
    ASSERT_EQ(::send(rude, junk, sizeof junk, MSG_NOSIGNAL), 4);
    EXPECT_EQ(receiveMessage(rude).what, Received::Closed);
    ::close(rude);
    EXPECT_TRUE(socketAnswers(runtime));
    EXPECT_NE(runtime.log().find("dropped a client: bad counts"), std::string::npos);
}

// The sound is looked for while the drive already answers; once the look-up has ended, the
// status names it, and the reason an output cannot open is logged, with nothing played.
TEST(DriveServer, TheStatusNamesTheSoundOnceItIsFoundWithoutAPlay) {
    DriveRuntime runtime;
    struct Case {
        std::string audio;
        std::string status;  // what the status line says of the sound
        std::string logged;
    };
    const std::string unwritable = runtime.folder() + "/no-folder/out.wav";
    const Case cases[] = {
        {"file:" + runtime.folder() + "/out.wav", "; sound to file; ", ""},
        {"file:" + unwritable, "; no sound (audio output file: cannot write " + unwritable,
         "tondel-drive: audio output file: cannot write " + unwritable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.audio);
        DriveServerSettings settings = serverSettings(runtime);
        settings.audio = *parseAudioSetting(c.audio);
        ChildDrive drive(settings);
        ASSERT_TRUE(eventually([&] { return socketAnswers(runtime); }));
        DriveLink panel(linkSettings(runtime));
        std::string error;
        ASSERT_TRUE(succeeded(panel.open()));
        std::string line;
        EXPECT_TRUE(eventually([&] {
            line = RemotePanel(panel).statusLine().value_or("");
            return line.find(c.status) != std::string::npos;
        })) << line;
        EXPECT_NE(runtime.log().find(c.logged), std::string::npos) << runtime.log();
        ASSERT_TRUE(panel.request(makeMessage(MessageKind::Off)).has_value());
        EXPECT_EQ(drive.exitWithin(std::chrono::milliseconds(2000)), kServerDone);
    }
}

// A recording whose writes fail (here at a file-size limit, which fails them as a full disk
// does) is said in the status, in the log and in the line of the drive's source that a
// player's exit reads; the play goes on, and the file stays a valid WAV of what it holds.
TEST(DriveServer, ARecordingWhoseWritesFailIsSaidAndThePlayGoesOn) {
    DriveRuntime runtime;
    DriveServerSettings settings = serverSettings(runtime);
    const std::string wav = runtime.folder() + "/rec.wav";
    settings.audio = *parseAudioSetting("file:" + wav);
    ChildDrive drive(settings, [] {
        const rlimit limit{64 * 1024, 64 * 1024};  // no file longer than this (ulimit -f)
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    ASSERT_TRUE(eventually([&] { return socketAnswers(runtime); }));
    DriveLink panel(linkSettings(runtime));
    std::string error;
    ASSERT_TRUE(succeeded(panel.open()));
    const std::optional<Message> played =
        panel.request(makeMessage(MessageKind::Play, {150, 1500}));
    ASSERT_TRUE(played.has_value());
    ASSERT_EQ(played->words[0], 0);

    const std::string why = "cannot write " + wav + ": File too large";
    std::string line;
    EXPECT_TRUE(eventually([&] {
        line = RemotePanel(panel).statusLine().value_or("");
        return line.find("; sound to file, which failed: " + why + "; ") != std::string::npos;
    })) << line;
    EXPECT_NE(line.find("playing track 1"), std::string::npos) << line;
    const std::optional<Message> source = panel.request(makeMessage(MessageKind::Source));
    ASSERT_TRUE(source.has_value());
    std::istringstream lines(source->text);
    std::string fault;
    for (int i = 0; i < 4; ++i) std::getline(lines, fault);
    EXPECT_EQ(fault, "audio output file failed while the drive played: " + why);
    EXPECT_NE(
        runtime.log().find("tondel-drive: audio output file failed while the drive played: " + why),
        std::string::npos)
        << runtime.log();

    ASSERT_TRUE(panel.request(makeMessage(MessageKind::Off)).has_value());
    EXPECT_EQ(drive.exitWithin(std::chrono::milliseconds(2000)), kServerDone);
    std::ifstream in(wav, std::ios::binary);
    const std::vector<char> bytes(std::istreambuf_iterator<char>(in), {});
    ASSERT_GE(bytes.size(), 44u);
    EXPECT_LE(bytes.size(), 64u * 1024);
    std::uint32_t dataBytes = 0;
    std::memcpy(&dataBytes, &bytes[40], 4);
    EXPECT_EQ(dataBytes, (bytes.size() - 44) / 4 * 4);
}

// A client that never reads (a stopped player) fills its queue with notices, and one that
// asks without reading fills it with answers: the drive waits on neither, nor lets them
// hold up an active player's answers, and drops both.
TEST(DriveServer, AClientThatNeverReadsIsDroppedAndDelaysNoAnswer) {
    DriveRuntime runtime;
    ChildDrive drive(serverSettings(runtime));
    ASSERT_TRUE(eventually([&] { return socketAnswers(runtime); }));
    const int silent[] = {connectSocket(runtime.place.socket), connectSocket(runtime.place.socket)};
    const int asking[] = {connectSocket(runtime.place.socket), connectSocket(runtime.place.socket)};
    for (const int fd : {silent[0], silent[1], asking[0], asking[1]}) ASSERT_GE(fd, 0);
    // Each asks until the drive no longer takes its requests.
    std::vector<std::thread> askers;
    for (const int fd : asking) {
        askers.emplace_back([fd] {
            int sent = 0;
            while (sent < 2000 && sendMessage(fd, makeMessage(MessageKind::DeviceStatus))) ++sent;
        });
    }
    DriveLink player(linkSettings(runtime));
    std::string error;
    ASSERT_TRUE(succeeded(player.open()));
    RemoteDrive remote(player);
    constexpr int kChanges = 400;  // more than a queue holds
    int slow = 0;
    std::int64_t slowest = 0;
    for (int i = 0; i < kChanges; ++i) {
        const std::int64_t asked = nowMs();
        ASSERT_EQ(remote.lockDoor(i % 2 == 0), DeviceError::None) << "change " << i;
        const std::int64_t took = nowMs() - asked;
        slowest = std::max(slowest, took);
        slow += took > 50 ? 1 : 0;
    }
    EXPECT_LE(slow, 3) << "the slowest answer took " << slowest << " ms";
    for (const int fd : silent) {
        int notices = 0;
        Receipt receipt;
        while ((receipt = receiveMessage(fd)).what == Received::Message) {
            EXPECT_EQ(receipt.message.kind, MessageKind::Changed);
            ++notices;
        }
        EXPECT_EQ(receipt.what, Received::Closed) << "after " << notices << " notices";
        EXPECT_GT(notices, 100);  // it was told until its queue was full
        EXPECT_LT(notices, kChanges);
        ::close(fd);
    }
    for (std::thread& asker : askers) asker.join();
    for (const int fd : asking) {
        int answers = 0;
        Receipt receipt;
        while ((receipt = receiveMessage(fd)).what == Received::Message) ++answers;
        EXPECT_EQ(receipt.what, Received::Closed) << "after " << answers << " answers";
        ::close(fd);
    }
    EXPECT_EQ(remote.deviceStatus() & kStatusDoorUnlocked, kStatusDoorUnlocked);
    ASSERT_TRUE(player.request(makeMessage(MessageKind::Off)).has_value());
    ASSERT_EQ(drive.exitWithin(std::chrono::milliseconds(2000)), kServerDone);
    const auto [lines, held] = linesAndHeld(runtime.log(), "dropped a client that reads none");
    EXPECT_EQ(lines + held, 2) << runtime.log();
}

// More clients than the drive has descriptors for: the ones it cannot take are closed at
// once, without the loop spinning on a listener that stays ready, and once some leave a
// new one is served.
TEST(DriveServer, OutOfDescriptorsItClosesNewcomersWithoutSpinning) {
    DriveRuntime runtime;
    constexpr rlim_t kDescriptors = 48;
    ChildDrive drive(serverSettings(runtime), [] {
        const rlimit limit{kDescriptors, kDescriptors};
        ::setrlimit(RLIMIT_NOFILE, &limit);
    });
    ASSERT_TRUE(eventually([&] { return socketAnswers(runtime); }));
    std::vector<int> clients;
    for (rlim_t i = 0; i < kDescriptors + 20; ++i) {
        const int fd = connectSocket(runtime.place.socket);
        if (fd >= 0) clients.push_back(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const long before = cpuTicks(drive.pid());
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    const long used = cpuTicks(drive.pid()) - before;
    EXPECT_LE(used * 1000 / ::sysconf(_SC_CLK_TCK), 100) << "ms of CPU in a second";
    // Those it took are served; those it could not are closed.
    int served = 0;
    int closed = 0;
    for (const int fd : clients) {
        ASSERT_TRUE(sendMessage(fd, makeMessage(MessageKind::DeviceStatus)) ||
                    receiveMessage(fd, false).what == Received::Closed);
        const Received what = receiveMessage(fd).what;
        served += what == Received::Message ? 1 : 0;
        closed += what == Received::Closed ? 1 : 0;
    }
    EXPECT_GT(served, 20);
    EXPECT_GT(closed, 0);
    EXPECT_EQ(served + closed, static_cast<int>(clients.size()));
    EXPECT_NE(runtime.log().find("cannot take a connection: Too many open files (closed it)"),
              std::string::npos)
        << runtime.log();
    for (int i = 0; i < 5; ++i) {  // the first ones were served
        ::close(clients.front());
        clients.erase(clients.begin());
    }
    EXPECT_TRUE(eventually([&] { return socketAnswers(runtime); })) << runtime.log();
    for (const int fd : clients) ::close(fd);
}

// A socket handed over by systemd that is no listening sequenced-packet Unix socket is
// refused with a line that says what is wrong with it; a right one is served.
TEST(DriveServer, ASocketFromSystemdIsCheckedBeforeItIsServed) {
    DriveRuntime runtime;
    std::string error;
    ASSERT_TRUE(succeeded(prepareSocketFolder(runtime.place, ::getuid())));
    const std::string file = runtime.folder() + "/plain";
    std::ofstream(file) << "not a socket";
    struct Case {
        std::string name;
        std::function<int()> handed;  // the descriptor to hand over; -1: none at 3
        std::string logged;           // "": served
    };
    const Case cases[] = {
        {"a file", [&] { return ::open(file.c_str(), O_RDONLY); }, "3) is a file"},
        {"nothing", [] { return -1; }, "3) is not open"},
        {"a stream socket",
         [] {
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             ::listen(fd, 1);
             return fd;
         },
         "3) is not a sequenced-packet socket"},
        {"a socket not listening", [] { return ::socket(AF_UNIX, SOCK_SEQPACKET, 0); },
         "3) is not listening"},
        {"a listening socket",
         [&] {
             const auto listening = listenSocket(runtime.place.socket);
             return listening ? *listening : -1;
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(runtime.place.log);
        const int handed = c.handed();
        ChildDrive drive(serverSettings(runtime), [handed] {
            if (handed >= 0) ::dup2(handed, 3);
            if (handed != 3) ::close(handed >= 0 ? handed : 3);
            ::setenv("LISTEN_PID", std::to_string(::getpid()).c_str(), 1);
            ::setenv("LISTEN_FDS", "1", 1);
        });
        if (handed >= 0) ::close(handed);
        if (c.logged.empty()) {
            EXPECT_TRUE(eventually([&] { return socketAnswers(runtime); })) << runtime.log();
            DriveLink panel(linkSettings(runtime));
            ASSERT_TRUE(succeeded(panel.open()));
            ASSERT_TRUE(panel.request(makeMessage(MessageKind::Off)).has_value());
        }
        EXPECT_EQ(drive.exitWithin(std::chrono::milliseconds(2000)),
                  c.logged.empty() ? kServerDone : kServerFailed);
        if (!c.logged.empty()) {
            EXPECT_NE(runtime.log().find("LISTEN_FDS, descriptor " + c.logged), std::string::npos)
                << runtime.log();
            EXPECT_NE(runtime.log().find("ListenSequentialPacket="), std::string::npos);
        }
    }
}

// The title cache and the look-up reach the drive's status: a disc put in whose titles are
// in the cache shows them where its own sheet has none, and a look-up that fails adds one
// line why to the status (here no server listens where it is asked).
TEST(DriveServer, LookedUpTitlesShowAndAFailedLookUpIsSaid) {
    const std::optional<DiscIds> ids = discIds(*builtInDisc("short"));
    if (!ids) GTEST_SKIP() << "built without libdiscid";
    DriveRuntime runtime;
    DriveServerSettings settings = serverSettings(runtime);
    const std::string cache = runtime.folder() + "/cache";
    settings.lookup.cacheFolder = cache;
    std::filesystem::create_directories(cache);
    {
        ChildDrive drive(settings);
        ASSERT_TRUE(eventually([&] { return socketAnswers(runtime); }));
        DriveLink link(linkSettings(runtime));
        std::string error;
        ASSERT_TRUE(succeeded(link.open()));
        RemotePanel panel(link);
        EXPECT_EQ(panel.status().discTitle, "");
        std::ofstream(cache + "/" + ids->freedb + ".cue")
            << "PERFORMER Me\nTITLE Mine\nFILE x BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n";
        ASSERT_TRUE(panel.eject() && panel.insert("short") && panel.close());
        PanelStatus status;
        EXPECT_TRUE(eventually([&] {
            status = panel.status();
            return status.discTitle == "Mine";
        })) << status.discTitle;
        EXPECT_EQ(status.discPerformer, "Me");
        EXPECT_EQ(panel.statusLine().value_or("").find("lookup:"), std::string::npos);
        ASSERT_TRUE(link.request(makeMessage(MessageKind::Off)).has_value());
        EXPECT_EQ(drive.exitWithin(std::chrono::milliseconds(2000)), kServerDone);
    }
    if (!httpBuiltIn()) return;
    std::filesystem::remove(cache + "/" + ids->freedb + ".cue");
    settings.lookup.service = LookupService::MusicBrainz;
    settings.lookup.server = "http://127.0.0.1:9/ws/2";
    ChildDrive drive(settings);
    ASSERT_TRUE(eventually([&] { return socketAnswers(runtime); }));
    DriveLink link(linkSettings(runtime));
    std::string error;
    ASSERT_TRUE(succeeded(link.open()));
    std::string line;
    EXPECT_TRUE(eventually([&] {
        line = RemotePanel(link).statusLine().value_or("");
        return line.find("; lookup: MusicBrainz: ") != std::string::npos;
    })) << line;
    EXPECT_EQ(RemotePanel(link).status().discTitle, "");
    ASSERT_TRUE(link.request(makeMessage(MessageKind::Off)).has_value());
    EXPECT_EQ(drive.exitWithin(std::chrono::milliseconds(2000)), kServerDone);
}

}  // namespace
