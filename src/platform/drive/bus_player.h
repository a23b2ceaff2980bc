// The drive's media controls on the desktop's session bus: an MPRIS2 player
// (org.mpris.MediaPlayer2.tondel at /org/mpris/MediaPlayer2), served by the drive's process
// so that media keys, sound applets and playerctl reach it whether or not a player runs.
// Its buttons are the drive's transport buttons (drive_transport.h). Built with sd-bus from
// libsystemd; without it, or without a session bus, nothing else changes.
#pragma once

#include "platform/internal.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/drive/drive_requests.h"

namespace tondel::platform {

// Whether this build has the media controls.
bool busPlayerBuiltIn();

class BusPlayer {
  public:
    // `pressed`: called after a button from the bus, with whether the drive itself acted
    // (the keys for attached players are left in the holding's presses).
    BusPlayer(DriveHolding& holding, std::function<void(bool acted)> pressed,
              std::function<std::int64_t()> clockMs);
    ~BusPlayer();
    BusPlayer(const BusPlayer&) = delete;
    BusPlayer& operator=(const BusPlayer&) = delete;

    // Connects to the session bus when not connected; tried again at most once a second,
    // and only when called (when a player or a panel command asks the drive something).
    void connect();
    bool connected() const;
    // For the drive's status: where the media controls are, or why there are none.
    const std::string& note() const { return note_; }

    // What the drive's one wait watches for the bus: -1 while not connected.
    int descriptor() const;
    short events() const;
    // Until the bus needs the loop again (a reply's time-out, the next track of a play),
    // -1 for never.
    std::int64_t timeoutMs();
    // Reads and answers what the bus sent, then tells the bus what has changed.
    void process();
    // Tells the bus what has changed in the drive since it was last told.
    void follow();

    struct Bus;  // sd-bus's state, in the source file

  private:
    void disconnect(const std::string& why);

    DriveHolding& holding_;
    std::function<void(bool)> pressed_;
    std::function<std::int64_t()> clockMs_;
    std::unique_ptr<Bus> bus_;
    std::optional<std::int64_t> triedMs_;
    std::string note_;
};

}  // namespace tondel::platform
