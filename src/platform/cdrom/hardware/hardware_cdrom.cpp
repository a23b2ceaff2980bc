// The hardware drive's set-up. Members are declared in the order they are built and torn
// down in reverse: the drive lets go of its reader before the device unlocks and closes.
#include "platform/cdrom/hardware/hardware_cdrom.h"

#include <cmath>

#include "platform/machine/sound_blaster/mixer_chip.h"

#ifdef TONDEL_HAVE_CDIO
#include "platform/cdrom/extension/cd_extension.h"
#include "platform/cdrom/hardware/analog_drive.h"
#include "platform/cdrom/hardware/cd_device.h"
#include "platform/cdrom/hardware/cdda_reader.h"
#include "platform/cdrom/hardware/digital_drive.h"
#include "platform/cdrom/hardware/hardware_panel.h"
#include "platform/cdrom/hardware/media_events.h"
#endif

namespace tondel::platform {

std::uint8_t driveVolume(int masterLevel, int cdLevel) {
    const double gain = MixerChip::gain(masterLevel) * MixerChip::gain(cdLevel);
    return static_cast<std::uint8_t>(std::lround(255.0 * gain));
}

std::string playingWords(PlayMode play, ReadMode read) {
    if (play == PlayMode::Analog) return "--play analog";
    return read == ReadMode::Paranoia ? "--play digital --read paranoia"
                                      : "--play digital --read plain";
}

#ifdef TONDEL_HAVE_CDIO

namespace {

// Each disc's sectors are read through libcdio's cdda reader on a handle of its own; a disc
// whose reader will not open plays as silence, and the drive says why.
DeviceReaderOpener readerOpener(const CdDevice& device, const HardwareSettings& settings) {
    CddaSettings cdda;
    cdda.device = device.path();
    cdda.mode = settings.read == ReadMode::Paranoia ? CddaReadMode::Paranoia : CddaReadMode::Plain;
    return [cdda]() -> Result<std::unique_ptr<DeviceReader>> {
        auto audio = openCddaReader(cdda);
        if (!audio) return audio.failure();
        return *std::move(audio);
    };
}

std::unique_ptr<HardwareDrive> makeDrive(CdDevice& device, const HardwareSettings& settings) {
    if (settings.play == PlayMode::Analog)
        return std::make_unique<AnalogDrive>(device, settings.clockMs);
    return std::make_unique<DigitalDrive>(device, settings.clockMs, readerOpener(device, settings));
}

// It offers the media watch, and an analog drive's own volume: a digital drive is heard at
// the mixer chip's levels.
class HardwareCdrom final : public Cdrom, private DriveVolume, private MediaWatch {
  public:
    HardwareCdrom(std::unique_ptr<CdDevice> device, const HardwareSettings& settings)
        : device_(std::move(device)),
          drive_(makeDrive(*device_, settings)),
          extension_(drive_.get()),
          panel_(*drive_),
          events_(MediaEvents::open(settings.device)),
          analog_(settings.play == PlayMode::Analog) {}

    InterruptHandler* extension() override { return &extension_; }
    Drive* drive() override { return drive_.get(); }
    FrontPanel* frontPanel() override { return &panel_; }
    const PlayStateBoard* playState() override { return drive_->playState(); }
    std::string silentWhy() const { return drive_->silentWhy(); }
    void setSoundClock(SoundClock* sound) override { drive_->setSoundClock(sound); }
    DriveVolume* driveVolume() override { return analog_ ? this : nullptr; }
    MediaWatch* mediaWatch() override { return this; }

  private:
    void set(std::uint8_t left, std::uint8_t right) override { device_->setVolume(left, right); }
    // Where the kernel announces a changed medium, the watch looks only now and then for
    // what it does not announce.
    std::int64_t watchEveryMs() override { return events_ ? kAnnouncedPollMs : kDevicePollMs; }
    int mediaEventsDescriptor() override { return events_ ? events_->descriptor() : -1; }
    bool takeMediaEvents() override {
        if (!events_ || !events_->drain()) return false;
        drive_->expectChange();
        return true;
    }

    std::unique_ptr<CdDevice> device_;
    std::unique_ptr<HardwareDrive> drive_;
    CdExtension extension_;
    HardwarePanel panel_;
    std::unique_ptr<MediaEvents> events_;
    bool analog_;
};

}  // namespace

bool hardwareDrivesBuiltIn() {
    return true;
}

Result<std::unique_ptr<Cdrom>> makeHardwareCdrom(const HardwareSettings& settings) {
    auto device = CdDevice::open(settings.device);
    if (!device) return device.failure();
    auto cdrom = std::make_unique<HardwareCdrom>(*std::move(device), settings);
    // The disc in the drive at the start cannot be read: as for a device that does not open.
    if (std::string silent = cdrom->silentWhy(); !silent.empty()) return Failure{std::move(silent)};
    return cdrom;
}

#else

bool hardwareDrivesBuiltIn() {
    return false;
}

Result<std::unique_ptr<Cdrom>> makeHardwareCdrom(const HardwareSettings&) {
    return Failure{"--cdrom DEVICE is not built in: this tondel was built without libcdio"};
}

#endif

}  // namespace tondel::platform
