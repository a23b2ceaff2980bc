// A hardware drive whose sound we play: the virtual drive's play logic (position, pause,
// resume, the Q-channel, the sound's clock, the play state the audio thread reads) over the
// disc the device's TOC describes, its sectors read from the device by a reader in a thread
// of its own. The tray, the door lock and the disc follow the device.
#pragma once

#include "platform/internal.h"

#include <functional>
#include <memory>
#include <mutex>

#include "platform/cdrom/hardware/hardware_drive.h"
#include "platform/cdrom/virtual/virtual_drive.h"

namespace tondel::platform {

// What reads the device's audio sectors, and whether it met another disc as it read.
class DriveReader : public DiscAudio {
  public:
    virtual bool discChanged() const = 0;
};
// A reader for the disc now in the drive; nullptr and one line in `error` when none can be
// opened (the disc reads as silence then).
using ReaderOpener = std::function<std::unique_ptr<DriveReader>(std::string& error)>;

// The disc's audio as the audio thread holds it: the reader can be let go at any time (the
// kernel ejects only a drive open once), after which the disc reads as silence. read() is
// the audio thread's; discChanged() and release() are the drive's, so only release() waits
// (for a read under way, which the reader bounds).
class DeviceSound final : public DiscAudio {
  public:
    explicit DeviceSound(std::unique_ptr<DriveReader> reader) : reader_(std::move(reader)) {}
    bool read(std::int64_t sector, std::span<std::uint8_t> out) override;
    bool discChanged() const { return reader_ && reader_->discChanged(); }
    void release();
    // The same disc read afresh by another reader.
    void replace(std::unique_ptr<DriveReader> reader);

  private:
    std::mutex reading_;  // held for each read, so the reader never goes while one runs
    std::unique_ptr<DriveReader> reader_;
};

class DigitalDrive final : public HardwareDrive {
  public:
    DigitalDrive(CdDevice& device, VirtualDrive::Clock clockMs, ReaderOpener openReader);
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
    std::string silentWhy() const override { return sound_ ? readerError_ : ""; }
    void setSoundClock(SoundClock* sound) override { virtual_.setSoundClock(sound); }

  private:
    std::optional<Disc> withSound(const DeviceView& view);
    std::unique_ptr<DriveReader> openReader();
    void readAfresh();
    void follow(bool force = false) override;
    // The reader holds the device open too: it lets go before the tray opens, and a disc
    // still in after a refused eject is read again.
    void releaseForEject() override { letGoOfSound(); }
    void ejectRefused() override;
    void load(const DeviceView& view);
    void letGoOfSound();

    ReaderOpener openReader_;
    std::shared_ptr<DeviceSound> sound_;
    bool readerStopped_ = false;  // the reader said it met another disc, or none
    std::string readerError_;     // why the disc's reader would not open
    VirtualDrive virtual_;        // last: built from what the watch saw first
};

}  // namespace tondel::platform
