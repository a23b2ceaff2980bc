// A hardware drive that plays by itself: the drive's own play, pause, resume and stop, its
// position read from the sub-channel (its output volume is set on the device by the set-up,
// hardware_cdrom.cpp). Its sound goes out of the drive's headphone socket or analog cable,
// never through ours.
#pragma once

#include "platform/internal.h"

#include <functional>

#include "platform/cdrom/hardware/hardware_drive.h"

namespace tondel::platform {

class AnalogDrive final : public HardwareDrive {
  public:
    AnalogDrive(CdDevice& device, std::function<std::int64_t()> clockMs);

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
    // Worked out from the sub-channel's position.
    std::optional<std::int64_t> msUntilEvent() override;
    std::optional<std::int64_t> msUntilStep() override;
    std::optional<std::int64_t> msUntilFrame(std::int64_t frame) override;
    // Where the sub-channel puts it now: the drive plays 75 frames a second from there.
    std::optional<PlayAnchor> playAnchor() override;
    // The drive plays on by its own clock at 75 frames a second. What it does by itself
    // besides (a play that strays from its anchor, stops or is stopped at the drive) is what
    // the drive's process, which looks at it every kDevicePollMs, tells the players.
    bool steady() override { return true; }
    // Each new look the watch brings (a tray moved, a disc swapped) counts.
    std::uint64_t mediaChanges() override {
        follow();
        return mediaChanges_;
    }

    PanelStatus panelStatus() override;

  private:
    void follow(bool force = false) override;
    // Its play stops before the tray opens; a refused eject leaves it stopped.
    void releaseForEject() override;
    void ejectRefused() override {}
    DeviceError discReady();
    // The drive's play now, read at most once a millisecond (every reply asks for it).
    AudioMode mode();
    std::int64_t position();
    const SubchannelReading& reading();
    void forgetReading() { readAtMs_.reset(); }
    std::int64_t msUntilPlayed(std::int64_t frame);

    std::function<std::int64_t()> clockMs_;
    std::uint64_t mediaChanges_ = 0;
    std::int64_t playStart_ = 0;  // the last play's start, or where a resume goes on
    std::int64_t playEnd_ = 0;
    std::int64_t rest_ = 0;  // the position while the drive neither plays nor pauses
    SubchannelReading reading_;
    std::optional<std::int64_t> readAtMs_;
};

}  // namespace tondel::platform
