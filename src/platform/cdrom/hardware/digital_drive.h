// A hardware drive whose sound we play: the virtual drive's play logic (position, pause,
// resume, the Q-channel, the sound's clock, the play state the audio thread reads) over the
// disc the device's TOC describes, its sectors read from the device by a reader in a thread
// of its own. The tray, the door lock and the disc follow the device.
#pragma once

#include "platform/internal.h"

#include <memory>
#include <string>

#include "platform/cdrom/hardware/device_audio.h"
#include "platform/cdrom/hardware/hardware_drive.h"
#include "platform/cdrom/virtual/virtual_drive.h"
#include "platform/result.h"

namespace tondel::platform {

class DigitalDrive final : public HardwareDrive {
  public:
    DigitalDrive(CdDevice& device, VirtualDrive::Clock clockMs, DeviceReaderOpener openReader);
    ~DigitalDrive() override;
    DigitalDrive(const DigitalDrive&) = delete;
    DigitalDrive& operator=(const DigitalDrive&) = delete;

    std::uint32_t deviceStatus() override;
    bool audioPlaying() override;
    DeviceError diskInfo(DiskInfo& info) override;
    DeviceError trackInfo(int track, TrackInfo& info) override;
    DeviceError qChannel(QChannelInfo& info) override;
    DeviceError audioStatus(AudioStatusInfo& info) override;
    DeviceError play(std::int64_t startFrame, std::int64_t count) override;
    DeviceError stopAudio() override;
    DeviceError resumeAudio() override;
    DeviceError lockDoor(bool lock) override;
    std::optional<std::int64_t> msUntilEvent() override;
    std::optional<std::int64_t> msUntilStep() override;
    std::optional<std::int64_t> msUntilFrame(std::int64_t frame) override;
    std::optional<PlayAnchor> playAnchor() override;
    // As the virtual drive under it: a change by hand at the device is what the drive's
    // watch tells.
    bool steady() override { return virtual_.steady(); }
    // A disc swapped at the device comes out of the virtual drive and the new one goes in.
    std::uint64_t mediaChanges() override {
        follow();
        return virtual_.mediaChanges();
    }

    PanelStatus panelStatus() override;
    const PlayStateBoard* playState() override { return &virtual_.playState(); }
    std::string silentWhy() const override { return audio_ ? readerError_ : ""; }
    void setSoundClock(SoundClock* sound) override { virtual_.setSoundClock(sound); }

  private:
    std::optional<Disc> withAudio(const DeviceView& view);
    std::unique_ptr<DeviceReader> openReader();
    void readAfresh();
    void follow(bool force = false) override;
    // The reader holds the device open too: it lets go before the tray opens, and a disc
    // still in after a refused eject is read again.
    void releaseForEject() override { letGoOfAudio(); }
    void ejectRefused() override;
    void load(const DeviceView& view);
    void letGoOfAudio();

    DeviceReaderOpener openReader_;
    std::shared_ptr<DeviceAudio> audio_;
    bool readerStopped_ = false;  // the reader said it met another disc, or none
    std::string readerError_;     // why the disc's reader would not open
    VirtualDrive virtual_;        // last: built from what the watch saw first
};

}  // namespace tondel::platform
