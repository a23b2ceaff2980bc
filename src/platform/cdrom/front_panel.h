// The buttons on the drive itself, as a person (or the drive's own command line) presses
// them: eject, close, put a disc in, take it out, and what the drive shows. This is not what
// the CD extension calls; that is the Drive interface.
#pragma once

#include "platform/internal.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/audio/play_state.h"
#include "platform/cdrom/disc/disc.h"
#include "platform/result.h"

namespace tondel::platform {

// A button pressed: done, or the one line why not.
using PanelResult = Done;

struct PanelStatus {
    bool trayOpen = false;
    bool locked = false;
    bool ready = false;               // a disc is in, spun up and readable
    std::optional<std::string> disc;  // the name of the disc in the tray; nullopt: none
    std::string discNote;             // how its files were found, if not as its sheet says
    AudioMode audio = AudioMode::Idle;
    std::int64_t position = 0;      // the absolute frame under the pickup
    int track = 0;                  // the track under the pickup; 0 in the lead-out or with no disc
    bool trackPreEmphasis = false;  // that track is flagged as mastered with pre-emphasis
    // From an image's sheet: the disc's TITLE and PERFORMER, and those of that track.
    std::string discTitle;
    std::string discPerformer;
    std::string trackTitle;
    std::string trackPerformer;
    // Why the disc in a hardware drive plays as silence (its reader would not open); empty
    // when it does not.
    std::string silentWhy;
};

class FrontPanel {
  public:
    virtual ~FrontPanel() = default;
    // Stops play and opens the tray; refused while the door is locked.
    virtual PanelResult eject() = 0;
    // Pushes the tray in; a disc then spins up before it reads.
    virtual PanelResult close() = 0;
    // With the tray open, puts in the disc a --disc value names; a disc the tray held
    // comes out.
    virtual PanelResult insert(std::string_view disc) = 0;
    // With the tray open, takes the disc out.
    virtual PanelResult remove() = 0;
    virtual PanelStatus status() = 0;
    // The disc in the tray as the drive read it (its TOC, and its texts and codes where it
    // carries them), valid until the next press; nullptr: none, or a drive elsewhere.
    virtual const Disc* heldDisc() { return nullptr; }
};

}  // namespace tondel::platform
