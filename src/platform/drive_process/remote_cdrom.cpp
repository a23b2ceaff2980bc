// The drive-process set-up. --disc and --audio reach only a drive this player starts; a
// drive that was running already keeps its disc, and the user is told so at exit.
#include "platform/drive_process/remote_cdrom.h"

#include <optional>
#include <utility>

#include <unistd.h>

#include "platform/cdrom/cd_extension.h"
#include "platform/cdrom/open_disc.h"
#include "platform/console/outside_watch.h"
#include "platform/drive_process/drive_link.h"
#include "platform/drive_process/remote_drive.h"

namespace tondel::platform {
namespace {

std::string absoluteDisc(const std::string& value) {
    if (isDiscName(value) || value.empty() || value.front() == '/') return value;
    char folder[4096];
    if (::getcwd(folder, sizeof folder) == nullptr) return value;
    return std::string(folder) + "/" + value;
}

DriveLinkSettings linkSettings(const CdromSettings& settings) {
    DriveLinkSettings link;
    link.place = socketPlace();
    link.serveArguments = {"--disc", absoluteDisc(settings.disc), "--audio", settings.audio};
    link.clockMs = settings.clockMs;
    return link;
}

// The link is watched by the console's waits, so a change through the drive's panel, or
// the drive leaving, ends a wait at once instead of at the next reading's moment.
class DriveProcessCdrom final : public Cdrom, private OutsideSource {
  public:
    explicit DriveProcessCdrom(const CdromSettings& settings)
        : link_(linkSettings(settings)),
          drive_(link_),
          extension_(&drive_),
          panel_(link_),
          discGiven_(settings.discGiven) {
        watchFromOutside(this);
    }
    ~DriveProcessCdrom() override { unwatchFromOutside(this); }
    DriveProcessCdrom(const DriveProcessCdrom&) = delete;
    DriveProcessCdrom& operator=(const DriveProcessCdrom&) = delete;

    bool open(std::string& error) { return link_.open(error); }

    InterruptHandler* extension() override { return &extension_; }
    Drive* drive() override { return &drive_; }
    FrontPanel* frontPanel() override { return &panel_; }
    const PlayStateBoard* playState() override { return nullptr; }
    // The drive's process plays the sound on a clock of its own.
    void setSoundClock(SoundClock*) override {}

    PortDevice* mixerPorts(std::uint16_t basePort) override {
        if (!ports_) ports_.emplace(link_, basePort);
        return &*ports_;
    }

    std::vector<std::string> exitNotes() override {
        std::vector<std::string> notes;
        if (discGiven_ && !link_.startedDrive()) {
            notes.push_back(
                "--disc was ignored: the drive was running already "
                "(tondel-drive eject, insert DISC, close changes its disc)");
        }
        if (drive_.deviceStatus() != kStatusGone && drive_.audioPlaying()) {
            notes.push_back("the drive is still playing: tondel-drive off stops it");
        }
        return notes;
    }

    // Asked before every frame: the panel's status is asked again only when the drive may
    // have changed since, or its next event (the next track, say) has come.
    std::string windowTitle() override {
        link_.takeNotices();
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

    int watchedDescriptor() override { return link_.descriptor(); }
    void drainWatched() override { link_.takeNotices(); }

    DriveLink link_;  // declared first: the others refer to it
    RemoteDrive drive_;
    CdExtension extension_;
    RemotePanel panel_;
    std::optional<RemoteMixerPorts> ports_;
    bool discGiven_;
    std::optional<Title> title_;
};

}  // namespace

std::unique_ptr<Cdrom> makeDriveProcessCdrom(const CdromSettings& settings, std::string& error) {
    // A value that names no disc is refused whether or not a drive runs to ignore it.
    if (OpenedDisc opened = openDisc(settings.disc); !opened.ok()) {
        error = std::move(opened.error);
        return nullptr;
    }
    auto cdrom = std::make_unique<DriveProcessCdrom>(settings);
    if (!cdrom->open(error)) return nullptr;
    return cdrom;
}

}  // namespace tondel::platform
