// A CD-ROM drive emulated in software: tray, door lock, a spin-up after the tray closes,
// audio play that advances with an injected monotonic clock at 75 frames a second, pause
// and resume, and the Q sub-channel position. It keeps no thread: every request and query
// first brings its state up to the clock's present time, so tests drive it without sleeping.
#pragma once

#include "platform/internal.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/cdrom/disc.h"
#include "platform/cdrom/drive.h"

namespace tondel::platform {

class VirtualDrive final : public Drive {
  public:
    using Clock = std::function<std::int64_t()>;
    // A little longer than the player's one-second wait after it closes the tray, so the
    // player sees the disc loading before it reads, as with a real drive.
    static constexpr std::int64_t kSpinUpMs = 1500;

    // Starts with the tray closed and the disc (if any) ready to read.
    VirtualDrive(Clock clockMs, std::optional<Disc> disc);

    std::uint32_t deviceStatus() override;
    bool audioPlaying() override;
    DeviceError diskInfo(DiskInfo& info) override;
    DeviceError trackInfo(int track, TrackInfo& info) override;
    DeviceError qChannel(QChannelInfo& info) override;
    DeviceError audioStatus(AudioStatusInfo& info) override;
    DeviceError play(std::int64_t startFrame, std::int64_t count) override;
    DeviceError stopAudio() override;
    DeviceError resumeAudio() override;
    // Also the front panel's eject button: stops play and opens the tray, unless locked.
    DeviceError eject() override;
    DeviceError lockDoor(bool lock) override;
    // Also the front panel's close: a disc then spins up for kSpinUpMs before it reads.
    DeviceError closeTray() override;

    // Front panel, with the tray open: puts a built-in disc (or the given one) into the
    // empty tray, or takes the disc out. False when the tray is closed, the tray already
    // holds a disc (insert) or none (remove), or the name is no built-in disc.
    bool insert(std::string_view discName);
    bool insert(Disc disc);
    bool remove();

    bool trayOpen() const { return trayOpen_; }
    bool locked() const { return locked_; }
    bool hasDisc() const { return disc_.has_value(); }
    const Disc* disc() const { return disc_ ? &*disc_ : nullptr; }
    bool ready();
    bool playing();
    bool paused();
    // The absolute frame under the pickup.
    std::int64_t positionFrames();

  private:
    enum class Audio { Idle, Playing, Paused };

    std::int64_t now() const;
    void settle();
    DeviceError discReady();
    void dropPlay();

    Clock clockMs_;
    std::optional<Disc> disc_;
    bool trayOpen_ = false;
    bool locked_ = false;
    std::optional<std::int64_t> readyAtMs_;  // nullopt: ready since before the clock began

    Audio audio_ = Audio::Idle;
    std::int64_t position_ = 0;      // while not playing
    std::int64_t segmentFrame_ = 0;  // where the running play (or its resumed part) began
    std::int64_t segmentMs_ = 0;     // and when
    std::int64_t playStart_ = 0;     // audio status: the last play's start or the resume point
    std::int64_t playEnd_ = 0;       // the frame at which the play ends
};

}  // namespace tondel::platform
