// The MPRIS2 player on the session bus, through sd-bus: its connection's descriptor goes into
// the drive's one wait, and the bus is told of changes when the loop wakes for anything
// (a request, a play's next track), so it adds no wake of its own while the drive idles.
#include "platform/drive/bus_player.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#ifdef TONDEL_HAVE_SYSTEMD
#include <unistd.h>
#endif

#include "platform/cdrom/remote/shown_play_mode.h"
#ifdef TONDEL_HAVE_SYSTEMD
#include "platform/drive/sd_bus_library.h"
#endif
#include "platform/drive/drive_transport.h"
#include "platform/printable_text.h"

namespace tondel::platform {

#ifndef TONDEL_HAVE_SYSTEMD

bool busPlayerBuiltIn() {
    return false;
}

struct BusPlayer::Bus {};

BusPlayer::BusPlayer(DriveHolding& holding, std::function<void(bool)> pressed,
                     std::function<std::int64_t()> clockMs)
    : holding_(holding),
      pressed_(std::move(pressed)),
      clockMs_(std::move(clockMs)),
      note_("no media controls (built without libsystemd)") {}
BusPlayer::~BusPlayer() = default;
void BusPlayer::connect() {}
bool BusPlayer::connected() const {
    return false;
}
int BusPlayer::descriptor() const {
    return -1;
}
short BusPlayer::events() const {
    return 0;
}
std::int64_t BusPlayer::timeoutMs() {
    return -1;
}
void BusPlayer::process() {}
void BusPlayer::follow() {}
void BusPlayer::disconnect(const std::string&) {}

#else

namespace {

const SdBusLibrary& sdBus() {
    return loadedLibrary<SdBusLibrary>(kSdBusSoname);
}

constexpr const char* kBusName = "org.mpris.MediaPlayer2.tondel";
constexpr const char* kObject = "/org/mpris/MediaPlayer2";
constexpr const char* kRootInterface = "org.mpris.MediaPlayer2";
constexpr const char* kPlayerInterface = "org.mpris.MediaPlayer2.Player";
constexpr const char* kNoTrack = "/org/mpris/MediaPlayer2/TrackList/NoTrack";
constexpr std::uint8_t kMasterRegister = 0x22;
constexpr std::int64_t kReconnectMs = 1000;
// A play whose position counts from elsewhere by more than this has jumped: Seeked.
constexpr std::int64_t kJumpMs = 250;
// A change is told once it has stood this long: a player's next track is a stop and a
// play, two requests, which the bus is to see as the one change they make even when the
// player is kept from the second a while on a busy machine. A status applet shows it no
// later for that.
constexpr std::int64_t kSettleMs = 100;

constexpr auto kRepeat = static_cast<std::int64_t>(ShownPlayMode::Repeat);
constexpr auto kShuffle = static_cast<std::int64_t>(ShownPlayMode::Shuffle);

// What the bus was last told.
struct Shown {
    TransportView view;
    std::string title;
    std::string artist;
    std::string album;
    int volume = 15;                     // the master level, both sides' mean rounded down
    std::int64_t mode = 0;               // the player's play mode (ShownPlayMode)
    std::optional<std::int64_t> origin;  // playing: the drive's time its frame 0 would be at
};

Shown shownOf(DriveHolding& holding) {
    Shown shown;
    shown.view = transportView(holding);
    // The titles merged from the disc record and the looked-up ones, for the track under
    // the pickup; another track shows none.
    const PanelStatus panel = titledStatus(holding);
    if (shown.view.playable && panel.track == shown.view.track) {
        shown.title = printableText(panel.trackTitle);
        const std::string& performer =
            panel.trackPerformer.empty() ? panel.discPerformer : panel.trackPerformer;
        shown.artist = printableText(performer);
        shown.album = printableText(panel.discTitle);
    }
    shown.mode = holding.playerMode;
    const VolumeRegisters volume = holding.mixer.volume();
    shown.volume = ((volume.master >> 4) + (volume.master & 0x0F)) / 2;
    if (const std::optional<PlayAnchor> anchor = holding.drive.playAnchor()) {
        shown.origin = anchor->ms - anchor->frame * 1000 / kFramesPerSecond;
    }
    return shown;
}

const char* statusName(TransportStatus status) {
    switch (status) {
        case TransportStatus::Playing: return "Playing";
        case TransportStatus::Paused: return "Paused";
        case TransportStatus::Stopped: break;
    }
    return "Stopped";
}

std::string trackId(const TransportView& view) {
    return view.playable ? "/org/tondel/track/" + std::to_string(view.track) : kNoTrack;
}

std::int64_t microseconds(std::int64_t frames) {
    return frames * 1000000 / kFramesPerSecond;
}

// The properties whose values differ between what was shown and what is now.
std::vector<const char*> changedProperties(const Shown& was, const Shown& now) {
    const TransportView& a = was.view;
    const TransportView& b = now.view;
    std::vector<const char*> names;
    if (a.status != b.status) names.push_back("PlaybackStatus");
    if (a.playable != b.playable || a.track != b.track || a.trackFrames != b.trackFrames ||
        was.title != now.title || was.artist != now.artist || was.album != now.album) {
        names.push_back("Metadata");
    }
    if (was.volume != now.volume) names.push_back("Volume");
    if ((was.mode == kRepeat) != (now.mode == kRepeat)) names.push_back("LoopStatus");
    if ((was.mode == kShuffle) != (now.mode == kShuffle)) names.push_back("Shuffle");
    if (a.playable != b.playable) {
        for (const char* name : {"CanPlay", "CanPause", "CanGoPrevious"}) names.push_back(name);
    }
    if ((a.playable && a.canNext) != (b.playable && b.canNext)) names.push_back("CanGoNext");
    const bool seekable = a.playable && a.status != TransportStatus::Stopped;
    if (seekable != (b.playable && b.status != TransportStatus::Stopped)) {
        names.push_back("CanSeek");
    }
    return names;
}

// The play moved within the same track otherwise than by playing on.
bool jumped(const Shown& was, const Shown& now) {
    const TransportView& a = was.view;
    const TransportView& b = now.view;
    if (!b.playable || a.track != b.track || b.status == TransportStatus::Stopped) return false;
    if (was.origin && now.origin) return std::abs(*was.origin - *now.origin) > kJumpMs;
    return a.status == TransportStatus::Paused && b.status == TransportStatus::Paused &&
           a.positionFrames != b.positionFrames;
}

}  // namespace

bool busPlayerBuiltIn() {
    return true;
}

struct BusPlayer::Bus {
    DriveHolding* holding = nullptr;
    BusPlayer* owner = nullptr;
    sd_bus* bus = nullptr;
    sd_bus_slot* root = nullptr;
    sd_bus_slot* player = nullptr;
    std::optional<Shown> shown;
    std::optional<std::int64_t> changedAtMs;  // a change not yet told was first seen then

    ~Bus() {
        sdBus().sd_bus_slot_unref(player);
        sdBus().sd_bus_slot_unref(root);
        sdBus().sd_bus_flush_close_unref(bus);
    }

    // Presses a transport button; a refusal is no error on the bus, where a button that
    // cannot act now does nothing.
    void press(TransportAction action, std::int64_t argument) {
        const TransportOutcome outcome =
            pressTransport(*holding, action, argument, holding->playerAttached);
        holding->presses += outcome.presses;
        owner->pressed_(outcome.acted);
    }
    // The drive was changed from the bus otherwise (its master level).
    void changed() { owner->pressed_(true); }
};

namespace {

BusPlayer::Bus& busOf(void* userdata) {
    return *static_cast<BusPlayer::Bus*>(userdata);
}

int done(sd_bus_message* message) {
    return sdBus().sd_bus_reply_method_return(message, "");
}

int onNothing(sd_bus_message* message, void*, sd_bus_error*) {
    return done(message);  // Raise and Quit: CanRaise and CanQuit are false
}

int onButton(sd_bus_message* message, void* userdata, sd_bus_error*) {
    const std::string member = sdBus().sd_bus_message_get_member(message);
    using A = TransportAction;
    const A action = member == "Play"        ? A::Play
                     : member == "Pause"     ? A::Pause
                     : member == "PlayPause" ? A::PlayPause
                     : member == "Stop"      ? A::Stop
                     : member == "Next"      ? A::Next
                                             : A::Previous;
    busOf(userdata).press(action, 0);
    return done(message);
}

int onSeek(sd_bus_message* message, void* userdata, sd_bus_error*) {
    std::int64_t offset = 0;
    const int read = sdBus().sd_bus_message_read(message, "x", &offset);
    if (read < 0) return read;
    constexpr std::int64_t kDayUs = std::int64_t{24} * 3600 * 1000000;
    busOf(userdata).press(TransportAction::SeekBy, std::clamp(offset, -kDayUs, kDayUs) / 1000);
    return done(message);
}

int onSetPosition(sd_bus_message* message, void* userdata, sd_bus_error*) {
    const char* track = nullptr;
    std::int64_t position = 0;
    const int read = sdBus().sd_bus_message_read(message, "ox", &track, &position);
    if (read < 0) return read;
    BusPlayer::Bus& bus = busOf(userdata);
    // A position for another track than the current one is passed over, as MPRIS asks.
    const TransportView view = transportView(*bus.holding);
    if (trackId(view) == track && position >= 0 && microseconds(view.trackFrames) > position) {
        bus.press(TransportAction::SeekTo, position / 1000);
    }
    return done(message);
}

int onOpenUri(sd_bus_message*, void*, sd_bus_error* error) {
    return sdBus().sd_bus_error_set(error, SD_BUS_ERROR_NOT_SUPPORTED,
                                    "the drive plays its disc only");
}

int appendEntry(sd_bus_message* reply, const char* key, const char* type, const void* value) {
    int r = sdBus().sd_bus_message_open_container(reply, 'e', "sv");
    if (r >= 0) r = sdBus().sd_bus_message_append(reply, "s", key);
    if (r >= 0) r = sdBus().sd_bus_message_open_container(reply, 'v', type);
    if (r >= 0 && type[0] == 'a') r = sdBus().sd_bus_message_append(reply, "as", 1, value);
    if (r >= 0 && type[0] == 'x')
        r = sdBus().sd_bus_message_append(reply, "x", *static_cast<const std::int64_t*>(value));
    if (r >= 0 && type[0] == 'i')
        r = sdBus().sd_bus_message_append(reply, "i", *static_cast<const int*>(value));
    if (r >= 0 && (type[0] == 's' || type[0] == 'o'))
        r = sdBus().sd_bus_message_append(reply, type, value);
    if (r >= 0) r = sdBus().sd_bus_message_close_container(reply);
    if (r >= 0) r = sdBus().sd_bus_message_close_container(reply);
    return r;
}

int appendMetadata(sd_bus_message* reply, const Shown& shown) {
    const TransportView& view = shown.view;
    int r = sdBus().sd_bus_message_open_container(reply, 'a', "{sv}");
    const std::string id = trackId(view);
    if (r >= 0) r = appendEntry(reply, "mpris:trackid", "o", id.c_str());
    if (view.playable) {
        const std::int64_t length = microseconds(view.trackFrames);
        if (r >= 0) r = appendEntry(reply, "mpris:length", "x", &length);
        if (r >= 0) r = appendEntry(reply, "xesam:trackNumber", "i", &view.track);
        if (r >= 0 && !shown.title.empty())
            r = appendEntry(reply, "xesam:title", "s", shown.title.c_str());
        if (r >= 0 && !shown.artist.empty())
            r = appendEntry(reply, "xesam:artist", "as", shown.artist.c_str());
        if (r >= 0 && !shown.album.empty())
            r = appendEntry(reply, "xesam:album", "s", shown.album.c_str());
    }
    if (r >= 0) r = sdBus().sd_bus_message_close_container(reply);
    return r;
}

int appendBool(sd_bus_message* reply, bool value) {
    const int flag = value ? 1 : 0;
    return sdBus().sd_bus_message_append(reply, "b", flag);
}

int getRoot(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply, void*,
            sd_bus_error*) {
    const std::string name = property;
    if (name == "Identity") return sdBus().sd_bus_message_append(reply, "s", "Tondel");
    if (name == "DesktopEntry") return sdBus().sd_bus_message_append(reply, "s", "tondel");
    if (name == "SupportedUriSchemes" || name == "SupportedMimeTypes")
        return sdBus().sd_bus_message_append(reply, "as", 0);
    return appendBool(reply, false);  // CanQuit, CanRaise, HasTrackList
}

int getPlayer(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply,
              void* userdata, sd_bus_error*) {
    BusPlayer::Bus& bus = busOf(userdata);
    const std::string name = property;
    const Shown shown = shownOf(*bus.holding);
    const TransportView& view = shown.view;
    if (name == "PlaybackStatus")
        return sdBus().sd_bus_message_append(reply, "s", statusName(view.status));
    // Repeat plays the disc over and over: the whole "playlist".
    if (name == "LoopStatus")
        return sdBus().sd_bus_message_append(reply, "s",
                                             shown.mode == kRepeat ? "Playlist" : "None");
    if (name == "Shuffle") return appendBool(reply, shown.mode == kShuffle);
    if (name == "Rate" || name == "MinimumRate" || name == "MaximumRate")
        return sdBus().sd_bus_message_append(reply, "d", 1.0);
    if (name == "Metadata") return appendMetadata(reply, shown);
    if (name == "Volume") return sdBus().sd_bus_message_append(reply, "d", shown.volume / 15.0);
    if (name == "Position") {
        return sdBus().sd_bus_message_append(reply, "x", microseconds(view.positionFrames));
    }
    if (name == "CanGoNext") return appendBool(reply, view.playable && view.canNext);
    if (name == "CanSeek")
        return appendBool(reply, view.playable && view.status != TransportStatus::Stopped);
    if (name == "CanControl") return appendBool(reply, true);
    return appendBool(reply, view.playable);  // CanGoPrevious, CanPlay, CanPause
}

int setPlayer(sd_bus*, const char*, const char*, const char* property, sd_bus_message* value,
              void* userdata, sd_bus_error* error) {
    BusPlayer::Bus& bus = busOf(userdata);
    const std::string name = property;
    if (name == "Volume") {
        double volume = 0;
        const int read = sdBus().sd_bus_message_read(value, "d", &volume);
        if (read < 0) return read;
        if (!std::isfinite(volume)) volume = 0;
        // The mixer chip's master level, both sides, rounded to the nearest of its 16.
        const auto level =
            static_cast<std::uint8_t>(std::lround(std::clamp(volume, 0.0, 1.0) * 15));
        bus.holding->mixer.setReg(kMasterRegister, static_cast<std::uint8_t>(level << 4 | level));
        followMixer(*bus.holding);
        // A key the player has no use for: an open mixer window draws its gauges afresh.
        bus.holding->presses += kWindowRedrawKey;
        bus.changed();
        return 0;
    }
    if (name == "Rate") {
        double rate = 0;
        const int read = sdBus().sd_bus_message_read(value, "d", &rate);
        if (read < 0) return read;
        if (rate == 1.0) return 0;
        return sdBus().sd_bus_error_set(error, SD_BUS_ERROR_NOT_SUPPORTED,
                                        "a CD plays at one rate");
    }
    // LoopStatus and Shuffle: the play modes are the player's own (its Mode button).
    return sdBus().sd_bus_error_set(error, SD_BUS_ERROR_NOT_SUPPORTED,
                                    "the play mode is set with the player's Mode button");
}

constexpr std::uint64_t kChanges = SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE;
constexpr std::uint64_t kConst = SD_BUS_VTABLE_PROPERTY_CONST;

// SD_BUS_VTABLE_START(0) but for its reference to the library's vtable format, a symbol of
// the library: set by withFormat once the library is loaded.
constexpr sd_bus_vtable vtableStart() noexcept {
    sd_bus_vtable start{};
    start.type = _SD_BUS_VTABLE_START;
    start.x.start.element_size = sizeof(sd_bus_vtable);
    start.x.start.features = _SD_BUS_VTABLE_PARAM_NAMES;
    return start;
}

sd_bus_vtable rootTable[] = {
    vtableStart(),
    SD_BUS_METHOD("Raise", "", "", onNothing, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Quit", "", "", onNothing, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_PROPERTY("CanQuit", "b", getRoot, 0, kConst),
    SD_BUS_PROPERTY("CanRaise", "b", getRoot, 0, kConst),
    SD_BUS_PROPERTY("HasTrackList", "b", getRoot, 0, kConst),
    SD_BUS_PROPERTY("Identity", "s", getRoot, 0, kConst),
    SD_BUS_PROPERTY("DesktopEntry", "s", getRoot, 0, kConst),
    SD_BUS_PROPERTY("SupportedUriSchemes", "as", getRoot, 0, kConst),
    SD_BUS_PROPERTY("SupportedMimeTypes", "as", getRoot, 0, kConst),
    SD_BUS_VTABLE_END,
};

sd_bus_vtable playerTable[] = {
    vtableStart(),
    SD_BUS_METHOD("Next", "", "", onButton, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Previous", "", "", onButton, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Pause", "", "", onButton, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("PlayPause", "", "", onButton, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Stop", "", "", onButton, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Play", "", "", onButton, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Seek", "x", "", onSeek, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("SetPosition", "ox", "", onSetPosition, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("OpenUri", "s", "", onOpenUri, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_SIGNAL("Seeked", "x", 0),
    SD_BUS_PROPERTY("PlaybackStatus", "s", getPlayer, 0, kChanges),
    SD_BUS_WRITABLE_PROPERTY("LoopStatus", "s", getPlayer, setPlayer, 0,
                             kChanges | SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_WRITABLE_PROPERTY("Rate", "d", getPlayer, setPlayer, 0,
                             kChanges | SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_WRITABLE_PROPERTY("Shuffle", "b", getPlayer, setPlayer, 0,
                             kChanges | SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_PROPERTY("Metadata", "a{sv}", getPlayer, 0, kChanges),
    SD_BUS_WRITABLE_PROPERTY("Volume", "d", getPlayer, setPlayer, 0,
                             kChanges | SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_PROPERTY("Position", "x", getPlayer, 0, 0),
    SD_BUS_PROPERTY("MinimumRate", "d", getPlayer, 0, kConst),
    SD_BUS_PROPERTY("MaximumRate", "d", getPlayer, 0, kConst),
    SD_BUS_PROPERTY("CanGoNext", "b", getPlayer, 0, kChanges),
    SD_BUS_PROPERTY("CanGoPrevious", "b", getPlayer, 0, kChanges),
    SD_BUS_PROPERTY("CanPlay", "b", getPlayer, 0, kChanges),
    SD_BUS_PROPERTY("CanPause", "b", getPlayer, 0, kChanges),
    SD_BUS_PROPERTY("CanSeek", "b", getPlayer, 0, kChanges),
    SD_BUS_PROPERTY("CanControl", "b", getPlayer, 0, kConst),
    SD_BUS_VTABLE_END,
};

const sd_bus_vtable* withFormat(sd_bus_vtable* table) {
    table[0].x.start.vtable_format_reference = sdBus().sd_bus_object_vtable_format;
    return table;
}

std::string busError(const char* what, int error) {
    return std::string(what) + ": " + std::strerror(-error);
}

}  // namespace

BusPlayer::BusPlayer(DriveHolding& holding, std::function<void(bool)> pressed,
                     std::function<std::int64_t()> clockMs)
    : holding_(holding), pressed_(std::move(pressed)), clockMs_(std::move(clockMs)) {}

BusPlayer::~BusPlayer() = default;

bool BusPlayer::connected() const {
    return bus_ != nullptr;
}

void BusPlayer::connect() {
    if (bus_ || (triedMs_ && clockMs_() - *triedMs_ < kReconnectMs)) return;
    if (const Done opened = sdBus().opened("the systemd library"); !opened) {
        note_ = "no media controls (" + opened.error() + ")";
        return;
    }
    triedMs_ = clockMs_();
    auto bus = std::make_unique<Bus>();
    bus->holding = &holding_;
    bus->owner = this;
    int r = sdBus().sd_bus_open_user(&bus->bus);
    if (r < 0) {
        note_ = "no media controls (" + busError("no session bus", r) + ")";
        return;
    }
    r = sdBus().sd_bus_add_object_vtable(bus->bus, &bus->root, kObject, kRootInterface,
                                         withFormat(rootTable), bus.get());
    if (r >= 0) {
        r = sdBus().sd_bus_add_object_vtable(bus->bus, &bus->player, kObject, kPlayerInterface,
                                             withFormat(playerTable), bus.get());
    }
    std::string name = kBusName;
    if (r >= 0) r = sdBus().sd_bus_request_name(bus->bus, name.c_str(), 0);
    if (r == -EEXIST) {
        // Another drive (another user's login, say) has the name: ours is an instance of it.
        name += ".instance" + std::to_string(::getpid());
        r = sdBus().sd_bus_request_name(bus->bus, name.c_str(), 0);
    }
    if (r < 0) {
        note_ = "no media controls (" + busError("the session bus refused", r) + ")";
        return;
    }
    bus->shown = shownOf(holding_);
    bus_ = std::move(bus);
    note_ = "media controls on the session bus as " + name;
}

void BusPlayer::disconnect(const std::string& why) {
    bus_.reset();
    note_ = "no media controls (" + why + ")";
}

int BusPlayer::descriptor() const {
    return bus_ ? sdBus().sd_bus_get_fd(bus_->bus) : -1;
}

short BusPlayer::events() const {
    if (!bus_) return 0;
    const int events = sdBus().sd_bus_get_events(bus_->bus);
    return static_cast<short>(events < 0 ? 0 : events);
}

std::int64_t BusPlayer::timeoutMs() {
    if (!bus_) return -1;
    std::int64_t timeout = -1;
    std::uint64_t until = 0;
    if (sdBus().sd_bus_get_timeout(bus_->bus, &until) >= 0 && until != UINT64_MAX) {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        const auto nowUs = static_cast<std::uint64_t>(now.tv_sec) * 1000000 +
                           static_cast<std::uint64_t>(now.tv_nsec / 1000);
        timeout = until <= nowUs ? 0 : static_cast<std::int64_t>((until - nowUs + 999) / 1000);
    }
    if (bus_->changedAtMs) {
        const std::int64_t settled =
            std::max<std::int64_t>(*bus_->changedAtMs + kSettleMs - clockMs_(), 0);
        timeout = timeout < 0 ? settled : std::min(timeout, settled);
    }
    // While the drive plays, its next track changes the metadata: the loop wakes for that.
    if (holding_.drive.audioPlaying()) {
        const std::optional<std::int64_t> event = holding_.drive.msUntilEvent();
        // A drive that cannot tell is looked at once a second.
        const std::int64_t next = event ? (*event > 0 ? *event + 1 : 1000) : -1;
        if (next >= 0) timeout = timeout < 0 ? next : std::min(timeout, next);
    }
    return timeout;
}

void BusPlayer::process() {
    if (!bus_) return;
    for (;;) {
        const int r = sdBus().sd_bus_process(bus_->bus, nullptr);
        if (r < 0) {
            disconnect(busError("lost the session bus", r));
            return;
        }
        if (r == 0) break;
        if (!bus_) return;
    }
    follow();
}

void BusPlayer::follow() {
    if (!bus_) return;
    const Shown now = shownOf(holding_);
    std::vector<const char*> names = changedProperties(*bus_->shown, now);
    const bool seeked = jumped(*bus_->shown, now);
    if (names.empty() && !seeked) {
        // Kept up to date, so that a play's clock drifting slowly is never a jump.
        bus_->shown = now;
        bus_->changedAtMs.reset();
        return;
    }
    const std::int64_t nowMs = clockMs_();
    if (!bus_->changedAtMs) bus_->changedAtMs = nowMs;
    if (nowMs - *bus_->changedAtMs < kSettleMs) return;  // the loop wakes for it (timeoutMs)
    bus_->changedAtMs.reset();
    bus_->shown = now;
    int r = 0;
    if (!names.empty()) {
        names.push_back(nullptr);
        r = sdBus().sd_bus_emit_properties_changed_strv(bus_->bus, kObject, kPlayerInterface,
                                                        const_cast<char**>(names.data()));
    }
    if (r >= 0 && seeked) {
        r = sdBus().sd_bus_emit_signal(bus_->bus, kObject, kPlayerInterface, "Seeked", "x",
                                       microseconds(now.view.positionFrames));
    }
    if (r < 0) disconnect(busError("lost the session bus", r));
}

#endif

}  // namespace tondel::platform
