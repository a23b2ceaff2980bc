// The CD set-up of the machine: no extension, an extension whose drive letter is no CD-ROM
// drive, or the extension with the virtual drive holding a built-in disc (or none).
#include "platform/cdrom/cdrom.h"

#include <optional>
#include <utility>

#include "platform/cdrom/builtin_discs.h"
#include "platform/cdrom/cd_extension.h"
#include "platform/cdrom/virtual_drive.h"

namespace tondel::platform {
namespace {

class CdromSetup final : public Cdrom {
  public:
    CdromSetup(std::unique_ptr<VirtualDrive> drive, std::unique_ptr<CdExtension> extension)
        : drive_(std::move(drive)), extension_(std::move(extension)) {}

    InterruptHandler* extension() override { return extension_.get(); }
    VirtualDrive* virtualDrive() override { return drive_.get(); }

  private:
    std::unique_ptr<VirtualDrive> drive_;  // declared first: the extension refers to it
    std::unique_ptr<CdExtension> extension_;
};

}  // namespace

std::unique_ptr<Cdrom> Cdrom::create(CdromSource source, const std::string& disc,
                                     std::function<std::int64_t()> clockMs, std::string& error) {
    std::optional<Disc> held;
    if (disc != kEmptyDisc) {
        held = builtInDisc(disc);
        if (!held) {
            error = "unknown disc '" + disc + "'";
            return nullptr;
        }
    }
    switch (source) {
        case CdromSource::None: return std::make_unique<CdromSetup>(nullptr, nullptr);
        case CdromSource::NoDrive:
            return std::make_unique<CdromSetup>(nullptr, std::make_unique<CdExtension>(nullptr));
        case CdromSource::Virtual: break;
    }
    auto drive = std::make_unique<VirtualDrive>(std::move(clockMs), std::move(held));
    auto extension = std::make_unique<CdExtension>(drive.get());
    return std::make_unique<CdromSetup>(std::move(drive), std::move(extension));
}

}  // namespace tondel::platform
