// What the drive's process holds, and its answer to one request: the Drive interface for a
// player's CD extension, the mixer chip's ports, and the front panel's buttons.
#pragma once

#include "platform/internal.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/cdrom/cdrom.h"
#include "platform/cdrom/disc/disc.h"
#include "platform/cdrom/disc/disc_titles.h"
#include "platform/drive_protocol/message.h"
#include "platform/lookup/looked_up_titles.h"
#include "platform/machine/sound_blaster/mixer_chip.h"

namespace tondel::platform {

// The reply's first word for a request the drive answers with a device error; the second
// word of every reply says whether audio plays now (the busy bit of the status word), and
// every reply ends with the drive's moments (drive_moments.h). The drive may be the virtual
// one or a hardware drive; its play state is there only when we play its sound ourselves.
struct DriveHolding {
    DriveHolding(const std::function<std::int64_t()>& clock, std::optional<Disc> disc)
        : DriveHolding(clock, makeVirtualCdrom(clock, std::move(disc))) {}
    DriveHolding(std::function<std::int64_t()> clock, std::unique_ptr<Cdrom> held)
        : clockMs(std::move(clock)),
          cdrom(std::move(held)),
          drive(*cdrom->drive()),
          panel(*cdrom->frontPanel()) {}

    std::function<std::int64_t()> clockMs;  // the drive's own clock

    std::unique_ptr<Cdrom> cdrom;
    Drive& drive;
    FrontPanel& panel;
    MixerChip mixer{0};              // ports as offsets from the card's base
    std::string soundNote;           // the sound output in use, or why there is none
    std::string soundFault;          // why the sound output failed while it played, or ""
    std::string busNote;             // where the media controls are, or why there are none
    std::string source = "virtual";  // or the hardware drive's device path
    std::string sourceError;         // why that device cannot be served; the drive then ends
    std::string playing;             // how a hardware drive plays: "--play analog", say
    bool deemphasis = true;          // --deemphasis auto: flagged tracks are de-emphasised
    std::optional<std::uint16_t> driveVolume;  // last set on the drive, left << 8 | right
    // The disc's titles from the title cache or a look-up, shown where its sheet has none;
    // and why the last look-up found none ("" when it did, or none was made).
    LookedUpTitles lookedUp;
    std::string lookupNote;
    // The track a play from the transport buttons starts at while stopped; 0: the first.
    int selectedTrack = 0;
    // A player is connected: the transport buttons reach it as its own keys.
    bool playerAttached = false;
    // The play mode the attached player shows (ShownPlayMode): 1 Repeat, 2 Shuffle, else 0.
    std::int64_t playerMode = 0;
    // Keys a transport button left for the attached players to take as their own.
    std::string presses;
    // Sends the drive's sound to the output an --audio value names, which must open first;
    // done when it goes there now, else the one line why not (the sound stays where it was).
    // Unset: the drive has no sound of its own to send anywhere.
    std::function<Done(const std::string& audio)> switchSound;
    // Titles looked up for discs met before, for what the disc's record leaves unnamed;
    // nullptr: none kept.
    const TitleCache* titleCache = &lookedUp;
};

// Gives a drive that plays by itself the mixer chip's levels as its own volume.
void followMixer(DriveHolding& holding);

struct Answer {
    Message reply;
    bool changed = false;  // the panel changed the drive: other clients are told
    bool off = false;      // the drive is to end
};

// The answer to a request that decoded; a message that is no request, or whose words are
// out of range, is answered with a general failure.
Answer answerRequest(DriveHolding& holding, const Message& request);

// What the panel shows, the titles merged from every source.
PanelStatus titledStatus(DriveHolding& holding);

// One line a person can read: disc, tray, door, what plays where, the sound and the levels.
std::string statusLine(DriveHolding& holding);

}  // namespace tondel::platform
