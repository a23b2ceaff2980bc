// What the two kinds of hardware drive share: the Drive interface, what their front panel
// shows, the device's tray, and a watch on the tray and the disc in it. A tray moved by hand, a
// disc changed or taken out at the drive is seen at the next request after the watch looks again
// (at most every kWatchMs); a drive that is left alone is looked at every kDevicePollMs by the
// drive's process, which tells the players what changed, so a player's wait never sleeps past a
// change made at the drive for longer than that.
#pragma once

#include "platform/internal.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/audio/play_state.h"
#include "platform/audio/sound_clock.h"
#include "platform/cdrom/disc/disc.h"
#include "platform/cdrom/drive.h"
#include "platform/cdrom/front_panel.h"
#include "platform/cdrom/hardware/cd_device.h"
#include "platform/cdrom/hardware/disc_codes.h"

namespace tondel::platform {

inline constexpr std::int64_t kWatchMs = 250;
inline constexpr std::int64_t kDevicePollMs = 1000;
// The watch's interval where the kernel announces media changes (media_events.h): only what
// it does not announce, an empty tray opened and closed say, waits this long.
inline constexpr std::int64_t kAnnouncedPollMs = 10000;

// The tray and the disc in it as the device shows them.
struct DeviceView {
    bool trayOpen = false;
    std::optional<Disc> disc;  // read from the TOC; no audio set
};

class TrayWatch {
  public:
    TrayWatch(CdDevice& device, std::function<std::int64_t()> clockMs);
    // The new view when the device shows another tray or disc than last time (or `changed`
    // says the disc was swapped under a reader); nullopt when nothing changed, or when it
    // looked less than kWatchMs ago and is neither forced nor told of a change.
    std::optional<DeviceView> look(bool force, bool changed = false);
    const DeviceView& view() const { return view_; }
    // The next look asks the device, however soon it comes.
    void lookAfresh() { lookedAtMs_.reset(); }
    // The disc's catalog number and ISRCs, read by a thread of their own, go into the view's
    // disc when they are ready; the view is no new one for that.
    void takeCodes();

  private:
    CdDevice& device_;
    std::function<std::int64_t()> clockMs_;
    std::optional<std::int64_t> lookedAtMs_;
    DeviceView view_;
    bool sawDisc_ = false;  // the device said a disc is ready, whether or not its TOC read
    DiscCodeReader codes_;  // last: its thread reads the device until it is destroyed
};

class HardwareDrive : public Drive {
  public:
    // Opens the tray, unless the door is locked: the drive first lets go of what would keep
    // the device from ejecting, and takes it up again when the device refuses.
    DeviceError eject() final;
    // Pushes the tray in, unless the device shows it closed (it may have been opened by hand
    // since the last look).
    DeviceError closeTray() final;

    // What the drive's front panel shows.
    virtual PanelStatus panelStatus() = 0;
    // The disc in the tray as the drive tells of it (TOC, CD-Text, and the catalog number
    // and ISRCs once read); nullopt: none.
    std::optional<Disc> heldDisc() {
        follow(false);
        return watch_.view().disc;
    }
    // Why the device refused the last eject, close or lock.
    std::string refusal() const { return device_.lastError(); }
    // The kernel announced a change: the next look asks the device itself.
    void expectChange() { watch_.lookAfresh(); }
    // The play state for the audio thread, and the sound that carries it: only a drive whose
    // sound we play ourselves has them.
    virtual const PlayStateBoard* playState() { return nullptr; }
    virtual void setSoundClock(SoundClock* sound) { static_cast<void>(sound); }
    // Why the disc plays as silence (its sectors cannot be read at all), in one line; empty
    // when it does not, or when the drive plays by itself.
    virtual std::string silentWhy() const { return ""; }

  protected:
    HardwareDrive(CdDevice& device, const std::function<std::int64_t()>& clockMs)
        : device_(device), watch_(device, clockMs) {}

    // Brings the drive to what the watch sees; `force`: the watch asks the device now.
    virtual void follow(bool force) = 0;
    // Before the tray opens: a play the drive makes stops, a reader that holds the device
    // open lets go (the kernel ejects only a drive open once).
    virtual void releaseForEject() = 0;
    // The device kept the tray shut: what was let go of is taken up again.
    virtual void ejectRefused() = 0;

    CdDevice& device_;
    TrayWatch watch_;
};

}  // namespace tondel::platform
