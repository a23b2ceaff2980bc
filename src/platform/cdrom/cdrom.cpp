// The CD set-ups of the machine: no extension, an extension whose drive letter is no CD-ROM
// drive, or the extension with the virtual drive holding the disc --disc names (or none),
// in the player's process or in a drive process of its own.
#include "platform/cdrom/cdrom.h"

#include <utility>

#include "platform/argument_text.h"
#include "platform/cdrom/disc/disc_title.h"
#include "platform/cdrom/extension/cd_extension.h"
#include "platform/cdrom/open_disc.h"
#include "platform/cdrom/remote/remote_cdrom.h"
#include "platform/cdrom/virtual/virtual_drive.h"
#include "platform/cdrom/virtual/virtual_drive_panel.h"

namespace tondel::platform {
namespace {

// A set-up with no drive behind it: no extension at all, or one without a CD-ROM drive.
class DrivelessCdrom final : public Cdrom {
  public:
    explicit DrivelessCdrom(std::unique_ptr<CdExtension> extension)
        : extension_(std::move(extension)) {}

    // The pointer given at construction tells the two driveless set-ups apart: it is null for
    // "none", so there is no handler to install, and set for "nodrive", whose handler answers
    // without a drive.
    InterruptHandler* extension() override { return extension_.get(); }
    Drive* drive() override { return nullptr; }
    FrontPanel* frontPanel() override { return nullptr; }
    const PlayStateBoard* playState() override { return nullptr; }
    // Nothing plays here, so the clock is dropped rather than kept, and no pointer to it can
    // outlive it.
    void setSoundClock(SoundClock*) override {}

  private:
    std::unique_ptr<CdExtension> extension_;
};

class VirtualCdrom final : public Cdrom {
  public:
    // The extension and the panel are built on this object's own drive_, so a set-up has to stay
    // where it was built; makeVirtualCdrom puts it on the heap and hands out only the owning
    // pointer.
    VirtualCdrom(std::function<std::int64_t()> clockMs, std::optional<Disc> disc)
        : drive_(std::move(clockMs), std::move(disc)), extension_(&drive_), panel_(drive_) {}

    InterruptHandler* extension() override { return &extension_; }
    Drive* drive() override { return &drive_; }
    FrontPanel* frontPanel() override { return &panel_; }
    const PlayStateBoard* playState() override { return &drive_.playState(); }
    void setSoundClock(SoundClock* sound) override { drive_.setSoundClock(sound); }

  private:
    VirtualDrive drive_;  // declared first: the extension and the panel refer to it
    CdExtension extension_;
    VirtualDrivePanel panel_;
};

Result<std::unique_ptr<Cdrom>> makeBuiltin(const CdromSettings& settings) {
    OpenedDisc opened = openDisc(settings.disc);
    // A disc that cannot be opened ends the set-up here with openDisc's own failure, before any
    // drive exists.
    if (!opened) return opened.failure();
    return makeVirtualCdrom(settings.clockMs, *std::move(opened));
}

Result<std::unique_ptr<Cdrom>> makeNone(const CdromSettings&) {
    return std::make_unique<DrivelessCdrom>(nullptr);
}

Result<std::unique_ptr<Cdrom>> makeNoDrive(const CdromSettings&) {
    return std::make_unique<DrivelessCdrom>(std::make_unique<CdExtension>(nullptr));
}

// clang-format off
constexpr CdromBackEnd kBackEnds[] = {
    {"virtual", "the virtual drive, in a process of its own (default)", nullptr, makeDriveProcessCdrom},
    {"builtin", "the virtual drive inside the player (ends with it)", nullptr, makeBuiltin},
    {"none", "no CD extension installed", nullptr, makeNone},
    {"nodrive", "the extension's drive letter is no CD-ROM drive", nullptr, makeNoDrive},
    {"auto", "the first CD drive libcdio finds, played by tondel-drive", nullptr, makeHardwareDriveCdrom},
    {"DEVICE", "a CD drive's device node, e.g. /dev/sr0 (a value with a /)", looksLikeDevice, makeHardwareDriveCdrom},
};
// clang-format on

}  // namespace

std::span<const CdromBackEnd> cdromBackEnds() {
    // The table is a constant of static storage, so the span, and the row pointers
    // findCdromBackEnd returns, stay valid as long as the program runs.
    return kBackEnds;
}

std::unique_ptr<Cdrom> makeVirtualCdrom(std::function<std::int64_t()> clockMs,
                                        std::optional<Disc> disc) {
    return std::make_unique<VirtualCdrom>(std::move(clockMs), std::move(disc));
}

bool looksLikeDevice(std::string_view source) {
    return source.find('/') != std::string_view::npos;
}

const CdromBackEnd* findCdromBackEnd(std::string_view source) {
    for (const CdromBackEnd& backEnd : kBackEnds) {
        // A row with a matches function is chosen by that alone and its name is never compared:
        // "/dev/sr0" fails the five names and is taken by the last row for its slash, while the
        // literal word "DEVICE" finds nothing.
        if (backEnd.matches != nullptr ? backEnd.matches(source) : backEnd.name == source) {
            return &backEnd;
        }
    }
    return nullptr;
}

std::string Cdrom::windowTitle() {
    FrontPanel* panel = frontPanel();
    // A set-up without a panel gives the empty title, which leaves the terminal's own in place.
    return panel == nullptr ? std::string() : discWindowTitle(panel->status());
}

Result<std::unique_ptr<Cdrom>> makeCdrom(std::string_view source, const CdromSettings& settings) {
    const CdromBackEnd* backEnd = findCdromBackEnd(source);
    if (backEnd == nullptr) return Failure{"unknown CD-ROM source '" + argumentText(source) + "'"};
    CdromSettings chosen = settings;
    // "auto" and a device path share one make function, so the source text has to travel in the
    // settings for it to tell them apart. The caller's settings are const, hence the copy.
    chosen.device = std::string(source);
    return backEnd->make(chosen);
}

}  // namespace tondel::platform
