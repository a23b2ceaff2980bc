// The drive process's loop: it sleeps in ppoll until a client speaks, a connection arrives,
// a signal asks it to end or its next deadline (the end of a play nobody is listening to,
// the idle exit) comes; with no client and no play it wakes only for the idle exit.
#include "platform/drive/drive_server.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/cdrom/drive_sound.h"
#include "platform/cdrom/hardware/hardware_cdrom.h"
#include "platform/cdrom/hardware/hardware_drive.h"
#include "platform/cdrom/open_disc.h"
#include "platform/clock.h"
#include "platform/console/terminal/terminal_front_end.h"
#include "platform/drive/bus_player.h"
#include "platform/drive/drive_requests.h"
#include "platform/drive/rate_limited_log.h"
#include "platform/drive_protocol/drive_moments.h"
#include "platform/drive_protocol/packet_socket.h"
#include "platform/lookup/drive_toc.h"
#include "platform/options.h"
#include "platform/printable_text.h"

namespace tondel::platform {
namespace {

volatile std::sig_atomic_t endRequested = 0;

void onEndSignal(int) {
    endRequested = 1;
}

// SIGTERM, SIGINT and SIGHUP end the drive the way "off" does; they are blocked but while
// the loop sleeps, so one that comes in between is seen on the next sleep.
sigset_t catchEndSignals() {
    struct sigaction action {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    sigset_t blocked;
    sigemptyset(&blocked);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        ::sigaction(signal, &action, nullptr);
        sigaddset(&blocked, signal);
    }
    std::signal(SIGPIPE, SIG_IGN);
    // A file-size limit (ulimit -f) fails a recording's write, which is said, rather than
    // ending the drive.
    std::signal(SIGXFSZ, SIG_IGN);
    sigset_t previous;
    ::sigprocmask(SIG_BLOCK, &blocked, &previous);
    return previous;
}

// What is wrong with `fd` as the drive's listening socket; "" when nothing is.
std::string listenerFault(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return "is not open";
    if (!S_ISSOCK(info.st_mode)) return S_ISREG(info.st_mode) ? "is a file" : "is not a socket";
    int domain = 0;
    int type = 0;
    int listening = 0;
    socklen_t size = sizeof domain;
    ::getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &size);
    size = sizeof type;
    ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size);
    size = sizeof listening;
    ::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size);
    if (domain != AF_UNIX) return "is not a Unix socket";
    if (type != SOCK_SEQPACKET) return "is not a sequenced-packet socket";
    if (listening == 0) return "is not listening";
    return "";
}

// The listening socket a systemd socket unit hands over as descriptor 3 (LISTEN_PID is
// ours, LISTEN_FDS at least 1); -1 when started otherwise, or why what was handed over
// cannot be served. Such a unit is wrong, and the drive ends rather than take over the
// unit's socket path behind its back: the service's failure says why.
Result<int> socketFromSystemd() {
    const char* pid = std::getenv("LISTEN_PID");
    const char* fds = std::getenv("LISTEN_FDS");
    const bool handed =
        pid != nullptr && fds != nullptr && std::atol(pid) == ::getpid() && std::atoi(fds) >= 1;
    // Read once: nothing the drive starts may take the socket for its own.
    for (const char* name : {"LISTEN_PID", "LISTEN_FDS", "LISTEN_FDNAMES"}) ::unsetenv(name);
    if (!handed) return -1;
    if (const std::string fault = listenerFault(3); !fault.empty()) {
        return Failure{"the socket handed over by systemd (LISTEN_FDS, descriptor 3) " + fault +
                       ": the socket unit needs ListenSequentialPacket="};
    }
    ::fcntl(3, F_SETFD, FD_CLOEXEC);
    return 3;
}

// The pipe a player that starts this drive waits on until it listens (kReadyFdVariable);
// -1 when there is none.
int starterPipe() {
    const char* value = std::getenv(kReadyFdVariable);
    if (value == nullptr) return -1;
    const int fd = std::atoi(value);
    ::unsetenv(kReadyFdVariable);
    struct stat info {};
    if (fd < 3 || ::fstat(fd, &info) != 0 || !S_ISFIFO(info.st_mode)) return -1;
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    return fd;
}

// What the status says of the drive's sound once it is settled; the reason an output could
// not open goes to the log as well.
std::string settledSoundNote(const DriveSound& sound, const AudioSetting& setting,
                             std::ostream& log) {
    if (sound.output() == nullptr) {
        log << "tondel-drive: " << printableLine(sound.error()) << '\n';
        return "no sound (" + sound.error() + ")";
    }
    if (sound.plays()) return "sound to " + std::string(sound.output()->name());
    return setting.output == "none" ? "no sound (--audio none)"
                                    : "no sound (no sound server or card answered)";
}

// A player's --audio, its value read as the drive's own option is: the sound goes there from
// now on, once the output has opened; the same output as now is left as it is (a recording
// goes on), unless it could not open.
Done switchSound(DriveSound& sound, AudioSetting& current, const std::string& value,
                 std::ostream& log) {
    const std::string_view arguments[] = {"--audio", value};
    const Options options = parseOptions(arguments, Program::Drive);
    if (options.action == Options::Action::Error) return Failure{options.error};
    const AudioSetting& wanted = options.audio;
    sound.settle();
    if (wanted == current && sound.output() != nullptr) return {};
    auto output = openSoundOutput(wanted);
    if (!output) return output.failure();
    sound.switchOutput(*std::move(output));
    current = wanted;
    log << "tondel-drive: sound switched to --audio " << value << '\n';
    return {};
}
// A client that leaves this many notices in a row unsent, its queue full, is dropped. A full
// queue holds some 280 notices it has not read, each of which already tells it to ask
// again, so the ones it misses say nothing new; the bound only frees a client that has
// stopped reading for good (a stopped or hung player), which reconnects if it wakes.
constexpr int kMissedNoticesToDrop = 8;
// How long the listener is left alone when a connection cannot be taken (out of
// descriptors with none in reserve): the loop does not wake for it again and again.
constexpr std::int64_t kListenerRestMs = 250;

struct Client {
    int fd = -1;
    int missedNotices = 0;  // in a row, its queue full
    bool deaf = false;      // to be dropped: its notices cannot reach it
    bool player = false;    // it has asked what a player asks: it takes transport presses
};

// A request only a player's CD extension or mixer makes.
bool playerRequest(MessageKind kind) {
    return (kind >= MessageKind::DeviceStatus && kind <= MessageKind::PortWrite) ||
           kind == MessageKind::SwitchAudio || kind == MessageKind::PlayMode;
}

class Server {
  public:
    Server(const DriveServerSettings& settings, std::ostream& log, DriveHolding& holding)
        : settings_(settings),
          log_(log),
          holding_(holding),
          refusedLog_(log, monotonicClockMs),
          droppedLog_(log, monotonicClockMs),
          descriptorsLog_(log, monotonicClockMs) {}
    ~Server();

    // `handed`: the listening socket systemd handed over, or -1 to make our own.
    int start(int handed);
    // Serves until the drive ends; `sound` (nullptr: the drive plays by itself) is settled
    // when its look-up ends, or earlier when a play asks for it.
    void run(const sigset_t& sleepMask, DriveSound* sound, DiscLookup& lookup);
    // After a button pressed on the bus: its keys go to the players, and a change the drive
    // made is told to every client.
    void pressedOnBus(bool acted);
    // The sound is settled on this output, which a player's --audio chose.
    void noteSoundOf(const AudioSetting& audio) {
        if (sound_ != nullptr) holding_.soundNote = settledSoundNote(*sound_, audio, log_);
        soundNoted_ = true;
    }

  private:
    bool acquireLock();
    std::int64_t timeoutMs();
    void accept();
    void shedConnection(int error);
    std::int64_t restBoundMs(std::int64_t timeout);
    bool serve(Client& client);
    void pressOnPlayers(const std::string& keys);
    void drop(std::size_t index);
    void notePlayers();
    void dropDeaf();
    void tellOthers(int except, MessageKind kind);
    void tell(Client& client, const Message& notice);
    std::int64_t watchTimeoutMs(std::int64_t now) const;
    void watchDevice();
    void lookAtDevice(int except);
    void noteSound();
    void noteServerLost();
    bool playStrayed();
    void takeMediaEvents();
    std::vector<pollfd> sleepOn() const;
    void takeOthers(const std::vector<pollfd>& watched);
    void watchDisc();
    void takeLookup();
    std::int64_t lookupBoundMs(std::int64_t timeout);

    const DriveServerSettings& settings_;
    std::ostream& log_;
    DriveHolding& holding_;
    int lock_ = -1;
    int listener_ = -1;
    // Held open for the moment the drive runs out of descriptors: closed, it lets the
    // connection waiting be taken and closed at once.
    int reserve_ = -1;
    std::optional<std::int64_t> listenerRestsUntilMs_;
    std::vector<Client> clients_;
    std::int64_t quietSinceMs_ = 0;
    // What the drive's device showed when last looked at, and when.
    std::optional<std::array<std::int64_t, 5>> seen_;
    std::int64_t seenAtMs_ = 0;
    // Where the running play's clock started (the time it would have been at frame 0) when
    // it was first seen or last told: the players' anchors count from about then.
    std::optional<std::int64_t> toldPlayOrigin_;
    bool off_ = false;
    bool ownsSocket_ = true;
    DriveSound* sound_ = nullptr;
    bool soundNoted_ = false;
    DiscLookup* lookup_ = nullptr;
    // The drive's media-change count when its disc was last looked at; the disc is looked up
    // once readable after each change (discPending_), and the answer taken is that request's.
    std::optional<std::uint64_t> seenMediaChanges_;
    bool discPending_ = false;
    int pendingLooks_ = 0;  // looks at a disc that did not read yet, since it was put in
    std::uint64_t lookupRequest_ = 0;
    bool soundLost_ = false;
    BusPlayer bus_{holding_, [this](bool acted) { pressedOnBus(acted); }, monotonicClockMs};
    RateLimitedLog refusedLog_;
    RateLimitedLog droppedLog_;
    RateLimitedLog descriptorsLog_;
};

Server::~Server() {
    for (const Client& client : clients_) ::close(client.fd);
    if (reserve_ >= 0) ::close(reserve_);
    if (listener_ >= 0) {
        ::close(listener_);
        if (ownsSocket_) ::unlink(settings_.place.socket.c_str());
    }
    if (lock_ >= 0) ::close(lock_);  // the lock goes last: the socket is gone by then
}

bool Server::acquireLock() {
    lock_ = ::open(settings_.place.lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock_ < 0) {
        log_ << "tondel-drive: cannot open " << printableLine(settings_.place.lock) << ": "
             << std::strerror(errno) << '\n';
        return false;
    }
    if (::flock(lock_, LOCK_EX | LOCK_NB) != 0) return false;
    // The holder's process id, for a person (or a test) who wants to signal it.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(lock_, 0) != 0 || ::write(lock_, pid.data(), pid.size()) < 0) {
        log_ << "tondel-drive: cannot write " << printableLine(settings_.place.lock) << '\n';
    }
    return true;
}

int Server::start(int handed) {
    if (Done folder = prepareSocketFolder(settings_.place, ::getuid()); !folder) {
        log_ << "tondel-drive: " << printableLine(folder.error()) << '\n';
        return kServerFailed;
    }
    if (!acquireLock()) {
        if (lock_ < 0) return kServerFailed;
        return kServerAlreadyRunning;
    }
    reserve_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (handed >= 0) {
        listener_ = handed;
        ownsSocket_ = false;  // systemd's, and it stays when we go
        quietSinceMs_ = monotonicClockMs();
        return kServerDone;
    }
    // Only the lock holder gets here, so a socket file left behind is stale.
    ::unlink(settings_.place.socket.c_str());
    const auto listening = listenSocket(settings_.place.socket);
    if (!listening) {
        log_ << "tondel-drive: " << printableLine(listening.error()) << '\n';
        return kServerFailed;
    }
    listener_ = *listening;
    quietSinceMs_ = monotonicClockMs();
    return kServerDone;
}

// How long to sleep: for ever while a client is connected (its messages wake the loop);
// else until a play nobody hears ends, then until the idle time has passed.
std::int64_t Server::timeoutMs() {
    const std::int64_t now = monotonicClockMs();
    if (!clients_.empty()) return watchTimeoutMs(now);
    // A drive that could not open its device waits only for a player to ask why.
    if (!holding_.sourceError.empty()) return std::max<std::int64_t>(0, quietSinceMs_ + 5000 - now);
    const PlayStateBoard* board = holding_.cdrom->playState();
    if (board == nullptr && holding_.drive.audioPlaying()) {
        quietSinceMs_ = now;  // the drive plays by itself: look again in a while
        return kDevicePollMs;
    }
    if (board != nullptr && holding_.drive.audioPlaying()) {
        const PlayState play = board->read();
        const std::int64_t endMs = play.anchorMs + (play.endFrame - play.anchorFrame) * 1000 / 75;
        // The sound's clock may run a little behind the estimate: look again soon, never 0.
        quietSinceMs_ = std::max(now, endMs + 1);
        return std::max<std::int64_t>(quietSinceMs_ - now, 50);
    }
    return std::max<std::int64_t>(0, quietSinceMs_ + settings_.idleExitMs - now);
}

void Server::accept() {
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        // A connection that went before it was taken, or none at all: nothing to do.
        if (error != EAGAIN && error != EWOULDBLOCK && error != EINTR && error != ECONNABORTED) {
            shedConnection(error);
        }
        return;
    }
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
        peer.uid != settings_.allowedUid) {
        refusedLog_.write("tondel-drive: refused a connection from uid " +
                          std::to_string(peer.uid));
        ::close(fd);
        return;
    }
    setTimeouts(fd, kRequestTimeoutMs);
    clients_.push_back(Client{fd});
}

// A connection waits that cannot be taken, most often for want of descriptors: it is taken
// with the one held in reserve and closed at once, so that its player hears so and the
// listener is no longer ready. When that cannot be done, the listener rests a while rather
// than wake the loop at once again.
void Server::shedConnection(int error) {
    int shed = -1;
    if ((error == EMFILE || error == ENFILE) && reserve_ >= 0) {
        ::close(reserve_);
        shed = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (shed >= 0) ::close(shed);
        reserve_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    }
    if (shed < 0 || reserve_ < 0) {
        listenerRestsUntilMs_ = monotonicClockMs() + kListenerRestMs;
    }
    descriptorsLog_.write(std::string("tondel-drive: cannot take a connection: ") +
                          std::strerror(error) + (shed >= 0 ? " (closed it)" : ""));
}

// `timeout` cut short to the end of the listener's rest, which ends when it has passed.
std::int64_t Server::restBoundMs(std::int64_t timeout) {
    if (!listenerRestsUntilMs_) return timeout;
    const std::int64_t rest = *listenerRestsUntilMs_ - monotonicClockMs();
    if (rest <= 0) {
        listenerRestsUntilMs_.reset();
        return timeout;
    }
    return timeout < 0 ? rest : std::min(timeout, rest);
}

// Notices go out without waiting: a client that does not read cannot hold up the drive,
// nor the others' answers. One whose queue is full misses the notice, and is dropped when
// it has missed too many in a row; one that has gone is dropped at once.
void Server::tell(Client& client, const Message& notice) {
    if (client.deaf) return;
    const Sent sent = sendMessageNow(client.fd, notice);
    client.missedNotices = sent == Sent::Full ? client.missedNotices + 1 : 0;
    client.deaf = sent == Sent::Refused || client.missedNotices >= kMissedNoticesToDrop;
    if (client.missedNotices >= kMissedNoticesToDrop) {
        droppedLog_.write("tondel-drive: dropped a client that reads none of its notices");
    }
}

void Server::tellOthers(int except, MessageKind kind) {
    for (Client& client : clients_) {
        if (client.fd != except) tell(client, makeMessage(kind));
    }
}

// Until the device is to be looked at again; -1: it changes only when asked.
std::int64_t Server::watchTimeoutMs(std::int64_t now) const {
    MediaWatch* watch = holding_.cdrom->mediaWatch();
    if (watch == nullptr) return -1;
    std::int64_t every = watch->watchEveryMs();
    // The kernel announces no stray of a play the drive makes by itself (a skip at the
    // drive): such a play is looked at once a second, however rarely the device's medium
    // needs it. A play whose sound we make keeps our clock, and cannot stray.
    const bool playsByItself = holding_.cdrom->playState() == nullptr;
    if (toldPlayOrigin_ && playsByItself) every = std::min(every, kDevicePollMs);
    return std::max<std::int64_t>(0, seenAtMs_ + every - now);
}

// While players are connected to a drive whose device can change by hand, it is looked at
// when nobody has asked anything for a while: a change in what it answers (the tray, the
// door, a disc in or out or swapped, a play the drive ended by itself) is told to every
// player, which then asks.
void Server::watchDevice() {
    if (!clients_.empty() && watchTimeoutMs(monotonicClockMs()) == 0) lookAtDevice(-1);
}

// What the drive answers now against what it answered when last looked at; a change is told
// to every player but `except`, whose own command made it.
void Server::lookAtDevice(int except) {
    seenAtMs_ = monotonicClockMs();
    Drive& drive = holding_.drive;
    DiskInfo disk;
    const bool hasDisc = drive.diskInfo(disk) == DeviceError::None;
    const std::array<std::int64_t, 5> shows{drive.deviceStatus(), drive.audioPlaying(),
                                            hasDisc ? disk.lowestTrack : -1, disk.highestTrack,
                                            disk.leadOut};
    const bool strayed = playStrayed();
    if ((seen_ && *seen_ != shows) || strayed) tellOthers(except, MessageKind::Changed);
    seen_ = shows;
}

// A drive that plays by itself keeps its own clock: when its position has strayed from
// where the anchor told last counts it to be (a skip at the drive, a clock that drifts),
// the players are told, and ask for the anchor anew. Within kStrayMs a sub-channel reading's
// own jitter is no stray.
bool Server::playStrayed() {
    constexpr std::int64_t kStrayMs = 100;
    const std::optional<PlayAnchor> play = holding_.drive.playAnchor();
    if (!play) {
        toldPlayOrigin_.reset();
        return false;
    }
    const std::int64_t origin = play->ms - play->frame * 1000 / kFramesPerSecond;
    const bool strayed = toldPlayOrigin_ && std::abs(origin - *toldPlayOrigin_) > kStrayMs;
    if (strayed || !toldPlayOrigin_) toldPlayOrigin_ = origin;
    return strayed;
}

// The kernel announced a change of the drive's medium: it is looked at now. Read even with
// no player connected, so that the socket does not keep the loop awake.
void Server::takeMediaEvents() {
    MediaWatch* watch = holding_.cdrom->mediaWatch();
    if (watch != nullptr && watch->takeMediaEvents() && !clients_.empty()) lookAtDevice(-1);
}

// Each key of a transport button goes to every player as a press of its own key.
void Server::pressOnPlayers(const std::string& keys) {
    for (Client& client : clients_) {
        if (!client.player) continue;
        for (const char key : keys) {
            tell(client, makeMessage(MessageKind::Press, {static_cast<unsigned char>(key)}));
        }
    }
}

// Answers one message; false when the client is to be dropped.
bool Server::serve(Client& client) {
    const int fd = client.fd;
    const Receipt receipt = receiveMessage(fd, false);
    if (receipt.what == Received::TimedOut) return true;
    if (receipt.what == Received::Refused) {
        droppedLog_.write("tondel-drive: dropped a client: " + receipt.why);
        return false;
    }
    if (receipt.what != Received::Message) return false;
    if (playerRequest(receipt.message.kind)) client.player = true;
    notePlayers();
    bus_.connect();  // a drive that found no session bus looks again when asked something
    holding_.busNote = bus_.note();
    const Answer answer = answerRequest(holding_, receipt.message);
    if (!holding_.presses.empty()) pressOnPlayers(std::exchange(holding_.presses, {}));
    // The others are told first: once a command has returned, every other player's link
    // holds the notice and takes its held answers for gone.
    if (answer.changed) tellOthers(fd, MessageKind::Changed);
    // Without waiting too: a client whose queue is full has not read its answers.
    const bool sent = sendMessageNow(fd, answer.reply) == Sent::Whole;
    // The request had the drive look at its device: that look serves the watch too. A change
    // a query came upon was made by hand, so the asking player is told as well.
    if (holding_.cdrom->mediaWatch() != nullptr) {
        lookAtDevice(changesDrive(receipt.message.kind) ? fd : -1);
    }
    if (answer.off) {
        tellOthers(fd, MessageKind::Leaving);
        off_ = true;
    }
    return sent;
}

// Whether the transport buttons go to a player as its keys, or the drive acts alone.
void Server::notePlayers() {
    holding_.playerAttached = std::any_of(clients_.begin(), clients_.end(),
                                          [](const Client& c) { return c.player && !c.deaf; });
    if (!holding_.playerAttached) holding_.playerMode = 0;  // the play modes are a player's
}

void Server::drop(std::size_t index) {
    ::close(clients_[index].fd);
    clients_.erase(clients_.begin() + static_cast<std::ptrdiff_t>(index));
    notePlayers();
    quietSinceMs_ = monotonicClockMs();  // the idle time counts from the last one leaving
}

// The clients a notice found deaf; dropped between the loop's rounds, when no index into
// the clients is held.
void Server::dropDeaf() {
    for (std::size_t i = clients_.size(); i-- > 0;) {
        if (clients_[i].deaf) drop(i);
    }
}

// The status names the drive's sound as soon as it is settled, and says so once its output
// has failed while it played (a full disk under a recording), as the log does.
void Server::noteSound() {
    if (sound_ == nullptr || !sound_->settled()) return;
    if (!soundNoted_) holding_.soundNote = settledSoundNote(*sound_, settings_.audio, log_);
    soundNoted_ = true;
    noteServerLost();
    const std::string fault = sound_->faultNote();
    if (fault.empty() || fault == holding_.soundFault) return;
    holding_.soundFault = fault;
    holding_.soundNote =
        "sound to " + std::string(sound_->output()->name()) + ", which failed: " + sound_->fault();
    log_ << "tondel-drive: " << fault << '\n';
}

// A sound server that went, and came back: said in the status and the log each time.
void Server::noteServerLost() {
    const bool lost = sound_->serverLost();
    if (lost == soundLost_) return;
    soundLost_ = lost;
    holding_.soundNote = lost ? "sound server lost (looked for again every second)"
                              : settledSoundNote(*sound_, settings_.audio, log_);
    log_ << "tondel-drive: " << (lost ? "the sound server was lost" : "the sound server is back")
         << '\n';
}

void Server::pressedOnBus(bool acted) {
    if (!holding_.presses.empty()) pressOnPlayers(std::exchange(holding_.presses, {}));
    if (acted) tellOthers(-1, MessageKind::Changed);
}

// What the loop sleeps on: the listener, each client, then the sound's look-up, the
// kernel's media events, the titles' look-up and the session bus, each -1 (which ppoll
// passes over) when there is none.
std::vector<pollfd> Server::sleepOn() const {
    std::vector<pollfd> watched{{listenerRestsUntilMs_ ? -1 : listener_, POLLIN, 0}};
    for (const Client& client : clients_) watched.push_back({client.fd, POLLIN, 0});
    watched.push_back({sound_ != nullptr ? sound_->lookupDescriptor() : -1, POLLIN, 0});
    MediaWatch* watch = holding_.cdrom->mediaWatch();
    watched.push_back({watch != nullptr ? watch->mediaEventsDescriptor() : -1, POLLIN, 0});
    watched.push_back({lookup_->descriptor(), POLLIN, 0});
    watched.push_back({bus_.descriptor(), bus_.events(), 0});
    return watched;
}

// The sound's look-up, the kernel's media events and the titles, after the clients.
void Server::takeOthers(const std::vector<pollfd>& watched) {
    const std::size_t lookupAt = clients_.size() + 1;
    if (watched[lookupAt].revents != 0) sound_->settle();
    noteSound();
    if (watched[lookupAt + 1].revents != 0) takeMediaEvents();
    if (watched[lookupAt + 2].revents != 0) takeLookup();
    // The bus's own readiness was taken by bus_.process() before this.
}

// The earlier of two time-outs, -1 meaning none.
std::int64_t earliest(std::int64_t a, std::int64_t b) {
    if (a < 0) return b;
    return b < 0 ? a : std::min(a, b);
}

// A disc put in (the media-change count moved, or the drive has just started) is looked up
// once it reads; the titles of the disc before it go at once.
void Server::watchDisc() {
    const std::uint64_t changes = holding_.drive.mediaChanges();
    if (seenMediaChanges_ != changes) {
        seenMediaChanges_ = changes;
        discPending_ = true;
        pendingLooks_ = 0;
        holding_.lookedUp.reset();
        holding_.lookupNote.clear();
        lookupRequest_ = 0;
    }
    if (!discPending_) return;
    const std::optional<Disc> disc = driveTocDisc(holding_.drive);
    if (!disc) {
        ++pendingLooks_;
        return;
    }
    discPending_ = false;
    lookupRequest_ = lookup_->request(*disc);
}

// The look-up's answer for the disc in the drive: its titles show, or why there are none;
// the players are told, so that they ask for the status again.
void Server::takeLookup() {
    std::optional<LookupResult> result = lookup_->take();
    if (!result || result->request != lookupRequest_) return;
    holding_.lookedUp.set(std::move(result->titles));
    holding_.lookupNote = std::move(result->note);
    if (!holding_.lookupNote.empty()) {
        log_ << "tondel-drive: lookup: " << printableLine(holding_.lookupNote) << '\n';
    }
    // A look-up that found nothing to say changes nothing a player shows.
    if (holding_.lookedUp.has() || !holding_.lookupNote.empty())
        tellOthers(-1, MessageKind::Changed);
}

// While a disc put in is spinning up, the loop looks again soon, so that its look-up starts
// once it reads; with no disc readable to come (the tray open, none in it) it does not, nor
// once a disc has not read for the few seconds a spin-up takes: then the next request looks.
std::int64_t Server::lookupBoundMs(std::int64_t timeout) {
    constexpr std::int64_t kSpinLookMs = 250;
    constexpr int kSpinLooks = 20;
    if (!discPending_ || pendingLooks_ >= kSpinLooks) return timeout;
    const std::uint32_t status = holding_.drive.deviceStatus();
    if ((status & (kStatusDoorOpen | kStatusNoDisc)) != 0) return timeout;
    return timeout < 0 ? kSpinLookMs : std::min(timeout, kSpinLookMs);
}

void Server::run(const sigset_t& sleepMask, DriveSound* sound, DiscLookup& lookup) {
    sound_ = sound;
    lookup_ = &lookup;
    bus_.connect();
    holding_.busNote = bus_.note();
    while (!off_ && endRequested == 0) {
        watchDevice();
        watchDisc();
        dropDeaf();
        std::int64_t timeout = timeoutMs();
        if (timeout == 0) break;  // idle for long enough
        timeout = earliest(lookupBoundMs(restBoundMs(timeout)), bus_.timeoutMs());
        std::vector<pollfd> watched = sleepOn();
        timespec limit{timeout / 1000, (timeout % 1000) * 1000000};
        const int ready =
            ::ppoll(watched.data(), watched.size(), timeout < 0 ? nullptr : &limit, &sleepMask);
        // Whatever woke the loop may have changed what the bus shows.
        bus_.process();
        holding_.busNote = bus_.note();
        if (ready <= 0) continue;  // a signal, or a deadline: the loop looks again
        takeOthers(watched);
        // Clients first, from the last, so that dropping one keeps the others' places.
        for (std::size_t i = clients_.size(); i-- > 0;) {
            if (watched[i + 1].revents != 0 && !serve(clients_[i])) drop(i);
            noteSound();  // a play settles the sound
        }
        if ((watched[0].revents & POLLIN) != 0) accept();
        bus_.follow();
    }
}

}  // namespace

DriveServerSettings driveServerSettings() {
    DriveServerSettings settings;
    settings.place = socketPlace();
    settings.allowedUid = ::getuid();
    return settings;
}

// The hardware drive the settings name; when its device cannot be used, an empty virtual
// drive with the reason, which the first player to ask is told before the drive ends.
std::unique_ptr<Cdrom> hardwareCdrom(const DriveServerSettings& settings, std::string& error) {
    const HardwareSettings hardware{settings.cdrom, settings.play, settings.read, monotonicClockMs};
    Result<std::unique_ptr<Cdrom>> cdrom = makeHardwareCdrom(hardware);
    if (cdrom) return std::move(*cdrom);
    error = cdrom.error();
    return makeVirtualCdrom(monotonicClockMs, std::nullopt);
}

int serveDrive(const DriveServerSettings& settings, std::ostream& log) {
    // Looked at before anything is opened, which could take descriptor 3 when it is closed.
    const auto handedOver = socketFromSystemd();
    if (!handedOver) {
        log << "tondel-drive: " << handedOver.error() << '\n';
        return kServerFailed;
    }
    const int handed = *handedOver;
    const int starter = starterPipe();
    std::unique_ptr<Cdrom> cdrom;
    std::string sourceError;
    if (settings.cdrom.empty()) {
        OpenedDisc opened = openDisc(settings.disc);
        if (!opened.ok()) {
            log << "tondel-drive: " << printableLine(opened.error()) << '\n';
            return kServerFailed;
        }
        cdrom = makeVirtualCdrom(monotonicClockMs, *std::move(opened));
    } else {
        cdrom = hardwareCdrom(settings, sourceError);
        if (!sourceError.empty()) log << "tondel-drive: " << printableLine(sourceError) << '\n';
    }
    endRequested = 0;
    const sigset_t sleepMask = catchEndSignals();
    DriveHolding holding(monotonicClockMs, std::move(cdrom));
    if (!settings.cdrom.empty()) {
        holding.source = settings.cdrom;
        holding.playing = playingWords(settings.play, settings.read);
    }
    holding.sourceError = sourceError;
    holding.deemphasis = settings.deemphasis;
    followMixer(holding);
    Server server(settings, log, holding);
    const int started = server.start(handed);
    if (starter >= 0) ::close(starter);  // the player that started us may connect now
    if (started != kServerDone) return started;
    DiscLookup lookup(settings.lookup);
    if (holding.cdrom->playState() == nullptr) {
        holding.soundNote = "sound from the drive itself (its headphone socket or audio cable)";
        server.run(sleepMask, nullptr, lookup);
    } else {
        // Looked for while the drive already answers: the first frame of the player that
        // started it does not wait for the sound server or ALSA.
        holding.soundNote = "sound being looked for";
        std::optional<DriveSound> made;
        // Looked for, a named output too: a drive without sound still serves its players.
        if (!makeDriveSound(made, *holding.cdrom, &holding.mixer, settings.audio,
                            settings.deemphasis, NamedOutput::LookFor)) {
            return kServerFailed;  // no output is opened here, so none fails
        }
        DriveSound& sound = *made;
        AudioSetting current = settings.audio;
        holding.switchSound = [&](const std::string& value) {
            Done switched = switchSound(sound, current, value, log);
            server.noteSoundOf(current);  // the status names the output now in use
            return switched;
        };
        server.run(sleepMask, &sound, lookup);
        holding.switchSound = nullptr;
    }
    if ((holding.drive.deviceStatus() & kStatusDoorUnlocked) == 0) {
        holding.drive.lockDoor(false);
        log << "tondel-drive: door unlocked on the way out\n";
    }
    return kServerDone;
}

}  // namespace tondel::platform
