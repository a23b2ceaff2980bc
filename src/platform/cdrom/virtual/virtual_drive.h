// A CD-ROM drive emulated in software: tray, door lock, a spin-up after the tray closes,
// audio play that advances with an injected monotonic clock at 75 frames a second, pause
// and resume, and the Q sub-channel position. It keeps no thread: every request and query
// first brings its state up to the clock's present time, so tests drive it without sleeping.
// It publishes its play state on every change, for a thread that plays the sound; while that
// sound is on, the play keeps the sound's time instead: its position is what is heard now.
#pragma once

#include "platform/internal.h"

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/audio/play_state.h"
#include "platform/audio/sound_clock.h"
#include "platform/cdrom/disc/disc.h"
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
    // Stops play and opens the tray, unless the door is locked. The eject button of the
    // drive's front panel (VirtualDrivePanel) does the same.
    DeviceError eject() override;
    DeviceError lockDoor(bool lock) override;
    // A disc then spins up for kSpinUpMs before it reads.
    DeviceError closeTray() override;
    // The spin-up's end, the play's end or its next track or index; the next frame at
    // which a player's play-mode steps act; when the play reaches a frame.
    std::optional<std::int64_t> msUntilEvent() override;
    std::optional<std::int64_t> msUntilStep() override;
    std::optional<std::int64_t> msUntilFrame(std::int64_t frame) override;

    // With the tray open: puts the disc in the tray, taking out the one it held, as a hand
    // would; or takes the disc out. False when the tray is closed, or holds none (remove).
    bool insert(Disc disc);
    bool remove();
    // How often the disc in the tray has changed (in, out or swapped): a reader that last
    // saw another count has missed a change, even one made with the tray open throughout.
    std::uint64_t mediaChanges() override { return mediaChanges_; }

    bool trayOpen() const { return trayOpen_; }
    bool locked() const { return locked_; }
    bool hasDisc() const { return disc_.has_value(); }
    const Disc* disc() const { return disc_ ? &*disc_ : nullptr; }
    bool ready();
    bool playing();
    bool paused();
    AudioMode audioMode();
    // The absolute frame under the pickup.
    std::int64_t positionFrames();
    // While it plays, what its position counts from (brought to what is heard); nullopt
    // otherwise.
    std::optional<PlayAnchor> playAnchor() override;
    // Steady while no sound carries its plays.
    bool steady() override { return sound_ == nullptr; }
    // The play state as published for another thread.
    const PlayStateBoard& playState() const { return board_; }
    // The sound that carries the plays from now on (nullptr: none); it must outlive the
    // drive or be set back to nullptr first. A running play goes on from where it is, as a
    // play of its own, so that a new sound takes it up there rather than from its start.
    void setSoundClock(SoundClock* sound);

  private:
    std::int64_t now() const;
    void settle();
    DeviceError discReady();
    void dropPlay();
    void publish();
    // Asked at every request. Without sound to follow it is one test here, not a call into
    // followHeard, whose frame the hardened build guards with a stack canary.
    void followSound() {
        if (sound_ != nullptr && audio_ != AudioMode::Idle) followHeard();
    }
    void followHeard();
    std::int64_t msUntilPlayed(std::int64_t frame) const;
    // The running play's segment: where it began, when, and where it ends.
    PlayAnchor segment() const { return PlayAnchor{segmentFrame_, segmentMs_, playEnd_}; }

    Clock clockMs_;
    std::optional<Disc> disc_;
    std::shared_ptr<const FrameSpans> emphasis_;  // of disc_, made when it goes in
    bool trayOpen_ = false;
    bool locked_ = false;
    std::optional<std::int64_t> readyAtMs_;  // nullopt: ready since before the clock began

    AudioMode audio_ = AudioMode::Idle;
    std::int64_t position_ = 0;      // while not playing
    std::int64_t segmentFrame_ = 0;  // where the running play (or its resumed part) began
    std::int64_t segmentMs_ = 0;     // and when
    std::int64_t playStart_ = 0;     // audio status: the last play's start or the resume point
    std::int64_t playEnd_ = 0;       // the frame at which the play ends
    PlayStateBoard board_;
    SoundClock* sound_ = nullptr;
    bool ownClock_ = false;  // the sound said it had none: the play went on by the clock
    std::uint64_t mediaChanges_ = 0;
};

}  // namespace tondel::platform
