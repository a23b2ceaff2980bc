// The drive-process set-up. --disc reaches only a drive this player starts: a drive that
// was running already keeps its disc (it is the user's), which the window title says while
// it holds and the exit note says again. An explicit --audio is the user's wish: the
// running drive switches its sound to it, or the player ends before the screen saying why
// not; an explicit --play or --read has a stopped hardware drive started anew with it.
#include "platform/cdrom/remote/remote_cdrom.h"

#include <climits>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include "platform/argument_text.h"
#include "platform/cdrom/hardware/cd_device.h"
#include "platform/cdrom/hardware/hardware_cdrom.h"

#include "platform/cdrom/extension/cd_extension.h"
#include "platform/cdrom/open_disc.h"
#include "platform/cdrom/remote/drive_link.h"
#include "platform/cdrom/remote/remote_drive.h"
#include "platform/cdrom/remote/shown_play_mode.h"
#include "platform/console/console_state.h"
#include "platform/console/outside_watch.h"
#include "platform/options.h"

namespace tondel::platform {
namespace {

// The settings a drive this link starts is given, its paths made absolute. `device`: the
// hardware drive's path; empty: the virtual drive.
DriveSettings startedDriveSettings(const CdromSettings& settings, const std::string& device) {
    DriveSettings drive;
    drive.disc = absoluteDisc(settings.disc);
    drive.audio = absoluteAudio(settings.audio);
    if (!device.empty()) {
        drive.cdrom = device;
        drive.play = settings.play;
        drive.read = settings.read;
    }
    drive.deemphasis = settings.deemphasis;
    drive.lookup = settings.lookup;
    drive.lookupServer = settings.lookupServer;
    return drive;
}

DriveLinkSettings linkSettings(const CdromSettings& settings, const std::string& device) {
    DriveLinkSettings link;
    link.place = socketPlace();
    link.serveArguments = serveArguments(startedDriveSettings(settings, device));
    link.clockMs = settings.clockMs;
    return link;
}

// Two names of one device node (a link and its target, say) are the same drive.
bool sameDevice(const std::string& a, const std::string& b) {
    char first[PATH_MAX];
    char second[PATH_MAX];
    if (::realpath(a.c_str(), first) == nullptr || ::realpath(b.c_str(), second) == nullptr) {
        return a == b;
    }
    return std::string(first) == second;
}

// The link is watched by the console's waits, so a change through the drive's panel, or
// the drive leaving, ends a wait at once instead of at the next reading's moment. It offers
// the mixer chip the drive holds, the notes at exit and the wait for a drive starting.
class DriveProcessCdrom final : public Cdrom,
                                private OutsideSource,
                                private ForwardedMixer,
                                private ExitNotes,
                                private AwaitedDrive {
  public:
    DriveProcessCdrom(const CdromSettings& settings, const std::string& device)
        : link_(linkSettings(settings, device)),
          drive_(link_),
          extension_(&drive_),
          panel_(link_),
          discGiven_(settings.discGiven),
          hardware_(!device.empty()),
          device_(device),
          wantedPlay_(playingWords(settings.play, settings.read)),
          audio_(settings.audioGiven ? std::optional(absoluteAudio(settings.audio)) : std::nullopt),
          playGiven_(settings.playGiven),
          wantedDeemphasis_(settings.deemphasisGiven
                                ? std::optional(deemphasisWords(settings.deemphasis))
                                : std::nullopt) {
        watchFromOutside(this);
    }
    ~DriveProcessCdrom() override { unwatchFromOutside(this); }
    DriveProcessCdrom(const DriveProcessCdrom&) = delete;
    DriveProcessCdrom& operator=(const DriveProcessCdrom&) = delete;

    Done connectOrStart() { return link_.connectOrStart(); }

    Done await() override {
        if (Done ready = readyAsAsked(); !ready) return ready;
        if (const std::optional<std::string> note = discNote()) {
            titleNote_ = TitleNote{"tondel: " + *note, drive_.mediaChanges()};
        }
        return {};
    }

    InterruptHandler* extension() override { return &extension_; }
    Drive* drive() override { return &drive_; }
    FrontPanel* frontPanel() override { return &panel_; }
    const PlayStateBoard* playState() override { return nullptr; }
    // The drive's process plays the sound on a clock of its own.
    void setSoundClock(SoundClock*) override {}
    ForwardedMixer* forwardedMixer() override { return this; }
    ExitNotes* exitNotes() override { return this; }
    AwaitedDrive* awaitedDrive() override { return this; }

    PortDevice& ports(std::uint16_t basePort) override {
        if (!ports_) ports_.emplace(link_, basePort);
        return *ports_;
    }

    std::vector<std::string> notes() override {
        std::vector<std::string> notes;
        if (const std::optional<std::string> note = discNote()) notes.push_back(*note);
        if (drive_.deviceStatus() == kStatusGone) return notes;
        if (std::string fault = soundFault(); !fault.empty()) notes.push_back(std::move(fault));
        if (drive_.audioPlaying()) {
            notes.push_back("the drive is still playing: tondel-drive off stops it");
        }
        return notes;
    }

    // Asked before every frame: the panel's status is asked again only when the drive may
    // have changed since, or its next event (the next track, say) has come.
    std::string windowTitle() override {
        link_.takeNotices();
        tellPlayMode();
        // Until the disc in the drive changes, the title says why it is not the one asked for.
        if (titleNote_ && titleNote_->mediaChanges == drive_.mediaChanges())
            return titleNote_->text;
        titleNote_.reset();
        const std::int64_t now = link_.nowMs();
        if (title_ && title_->changes == link_.changes() &&
            (!title_->untilMs || now < *title_->untilMs)) {
            return title_->text;
        }
        std::string text = Cdrom::windowTitle();
        title_.reset();
        if (const std::optional<DriveLink::Held> held = link_.held()) {
            const std::optional<std::int64_t>& event = held->moments.eventMs;
            title_ = Title{text, link_.changes(),
                           event ? std::optional(held->askedMs + *event) : std::nullopt};
        }
        return text;
    }

  private:
    struct Title {
        std::string text;
        std::uint64_t changes = 0;
        std::optional<std::int64_t> untilMs;
    };
    struct TitleNote {
        std::string text;
        std::uint64_t mediaChanges = 0;  // the drive's count when it was made
    };

    // The play mode the screen shows goes to the drive, for its media controls, when it
    // changes (or the drive is met anew); the screen is read only when it has changed.
    void tellPlayMode() {
        if (!consoleInstalled()) return;
        const Screen& screen = console().screen();
        if (modeLook_ && modeLook_->screenChanges == screen.changes() &&
            modeLook_->connections == link_.connections()) {
            return;
        }
        const std::optional<ShownPlayMode> mode = shownPlayMode(screen);
        const ShownPlayMode told = modeLook_ ? modeLook_->mode : ShownPlayMode::Other;
        const bool tell =
            mode && (!modeLook_ || *mode != told || modeLook_->connections != link_.connections());
        if (tell)
            link_.request(makeMessage(MessageKind::PlayMode, {static_cast<std::int64_t>(*mode)}));
        modeLook_ = ModeLook{mode.value_or(told), screen.changes(), link_.connections()};
    }

    // Why the drive does not hold the disc --disc named; nullopt when it does.
    std::optional<std::string> discNote() {
        if (discGiven_ && hardware_)
            return "--disc was ignored: a CD drive plays the disc in its tray";
        if (discGiven_ && !link_.startedDrive()) {
            return "--disc was ignored: the drive was running already "
                   "(tondel-drive eject, insert DISC, close changes its disc)";
        }
        return std::nullopt;
    }

    // The drive answers, serves what was asked, plays and de-emphasises as asked, and its
    // sound goes to the --audio output; else why not.
    Done readyAsAsked() {
        if (Done awaited = link_.awaitDrive(); !awaited) return awaited;
        if (hardware_) {
            if (Done served = serves(); !served) return served;
            if (Done plays = playsAsAsked(); !plays) return plays;
        }
        if (Done deemphasis = deemphasisAsAsked(); !deemphasis) return deemphasis;
        if (audio_ && wantedPlay_ != playingWords(PlayMode::Analog, {})) {
            Done switched = switchAudio();
            // A drive started only to be refused is not left to idle with no sound.
            if (!switched && link_.startedDrive()) link_.request(makeMessage(MessageKind::Off));
            return switched;
        }
        return {};
    }

    // A hardware drive that plays otherwise than --play and --read ask is started anew with
    // them when it stands stopped; one in use is left as it is, and the player ends.
    Done playsAsAsked() {
        if (!playGiven_ || link_.startedDrive() || runningPlay_ == wantedPlay_) return {};
        if (link_.driveInUse()) {
            return Failure{wantedPlay_ + ": the running drive plays " + runningPlay_ +
                           " and is in use (tondel-drive off ends it)"};
        }
        if (Done replaced = link_.replaceDrive(); !replaced) return replaced;
        return serves();
    }

    // The running drive's sound goes to the --audio output from now on, or the one line why
    // it cannot open, the sound left where it was.
    Done switchAudio() {
        const std::optional<Message> reply =
            link_.request(makeMessage(MessageKind::SwitchAudio, {}, audioValue(*audio_)));
        if (reply && reply->words[0] == 1) return {};
        return Failure{reply ? reply->text : "the drive does not answer"};
    }

    // The drive's source answer, line by line: the source, why it cannot be served (or
    // nothing), how it plays, why its sound failed (or nothing), its de-emphasis (a drive
    // of before then sends four). Empty lines where it does not answer.
    std::vector<std::string> sourceLines() {
        const std::optional<Message> reply = link_.request(makeMessage(MessageKind::Source));
        std::vector<std::string> lines(5);
        if (reply && reply->words[0] == 1) {
            std::istringstream text(reply->text);
            for (std::string& line : lines) std::getline(text, line);
        }
        return lines;
    }

    // Whether the drive serves device_: the reason when it serves another drive, or could
    // not open the device it was started for.
    Done serves() {
        const std::vector<std::string> lines = sourceLines();
        const std::string source = lines[0].empty() ? "virtual" : lines[0];
        if (!lines[1].empty()) return Failure{lines[1]};
        runningPlay_ = lines[2];
        if (source != "virtual" && sameDevice(source, device_)) return {};
        const std::string serving = source == "virtual" ? "the virtual drive" : source;
        return Failure{"the drive process serves " + serving +
                       " already (tondel-drive off ends it)"};
    }

    // A running drive that treats pre-emphasis otherwise than --deemphasis asks is started
    // anew with it when it stands stopped; one in use is left as it is, and the player ends.
    Done deemphasisAsAsked() {
        if (!wantedDeemphasis_ || link_.startedDrive()) return {};
        const std::string running = sourceLines()[4];
        if (running == *wantedDeemphasis_) return {};
        if (link_.driveInUse()) {
            return Failure{*wantedDeemphasis_ + ": the running drive has " +
                           (running.empty() ? "another way" : running) +
                           " and is in use (tondel-drive off ends it)"};
        }
        if (Done replaced = link_.replaceDrive(); !replaced) return replaced;
        if (!hardware_) return {};
        return serves();
    }

    // Why the drive's sound output failed while it played; empty when it never has.
    std::string soundFault() { return sourceLines()[3]; }

    // Unconnected, a drive this player started is watched for its end, to be reaped then,
    // and after "off" the folder, for a drive that comes again.
    int watchedDescriptor() override {
        return link_.connected() ? link_.descriptor() : link_.unconnectedDescriptor();
    }
    void drainWatched() override {
        link_.takeNotices();
        link_.takeUnconnected();
    }
    std::string takeKeys() override { return link_.takePresses(); }

    DriveLink link_;  // declared first: the others refer to it
    RemoteDrive drive_;
    CdExtension extension_;
    RemotePanel panel_;
    std::optional<RemoteMixerPorts> ports_;
    bool discGiven_;
    bool hardware_;           // a hardware drive was asked for
    std::string device_;      // its device
    std::string wantedPlay_;  // how it was asked to play, and how the running drive plays
    std::string runningPlay_;
    std::optional<AudioSetting> audio_;  // an explicit --audio, its file's path made absolute
    bool playGiven_;
    std::optional<std::string> wantedDeemphasis_;  // an explicit --deemphasis, as the drive says it
    std::optional<Title> title_;
    std::optional<TitleNote> titleNote_;
    struct ModeLook {
        ShownPlayMode mode = ShownPlayMode::Other;  // as last told
        std::uint64_t screenChanges = 0;
        std::uint64_t connections = 0;
    };
    std::optional<ModeLook> modeLook_;
};

// The set-up once its drive answers (or, with awaitLater, once a drive is starting).
Result<std::unique_ptr<Cdrom>> started(std::unique_ptr<DriveProcessCdrom> cdrom,
                                       const CdromSettings& settings) {
    if (Done connected = cdrom->connectOrStart(); !connected) return connected.failure();
    if (!settings.awaitLater) {
        if (Done awaited = cdrom->awaitedDrive()->await(); !awaited) return awaited.failure();
    }
    return cdrom;
}

}  // namespace

Result<std::unique_ptr<Cdrom>> makeDriveProcessCdrom(const CdromSettings& settings) {
    // A value that names no disc is refused whether or not a drive runs to ignore it.
    if (OpenedDisc opened = openDisc(settings.disc); !opened.ok()) {
        return opened.failure();
    }
    return started(std::make_unique<DriveProcessCdrom>(settings, ""), settings);
}

Result<std::unique_ptr<Cdrom>> makeHardwareDriveCdrom(const CdromSettings& settings) {
    if (!hardwareDrivesBuiltIn()) {
        return Failure{
            "--cdrom " + argumentText(settings.device) +
            ": hardware drives are not built in (this tondel was built without libcdio)"};
    }
    const std::string device =
        settings.device == "auto" ? defaultCdDrive() : absoluteDisc(settings.device);
    if (device.empty()) return Failure{"--cdrom auto: libcdio finds no CD drive"};
    return started(std::make_unique<DriveProcessCdrom>(settings, device), settings);
}

}  // namespace tondel::platform
