// What the machine has behind interrupt 2Fh: the CD extension and the drive it serves, made
// by the back end the --cdrom value names. Every set-up has the core below; what only some
// have is asked for as a capability, which is nullptr where it is absent. Each back end is
// one row of a table; a new one (an image, a hardware drive, a drive in another process)
// plugs in by adding its row.
#pragma once

#include "platform/internal.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/audio/output/sound_outputs.h"
#include "platform/audio/play_state.h"
#include "platform/audio/sound_clock.h"
#include "platform/cdrom/cdrom_capabilities.h"
#include "platform/cdrom/disc/disc.h"
#include "platform/cdrom/drive.h"
#include "platform/cdrom/front_panel.h"
#include "platform/cdrom/play_mode.h"
#include "platform/machine/machine_state.h"
#include "platform/result.h"

namespace tondel::platform {

class Cdrom {
  public:
    virtual ~Cdrom() = default;
    // The handler to install on interrupt 2Fh; nullptr when no extension is installed.
    virtual InterruptHandler* extension() = 0;
    // The drive the extension serves; nullptr when its drive letter is no CD-ROM drive.
    virtual Drive* drive() = 0;
    // The drive's own buttons; nullptr when there is no drive to press them on.
    virtual FrontPanel* frontPanel() = 0;
    // The drive's play state for the thread that plays its sound; nullptr without a drive.
    virtual const PlayStateBoard* playState() = 0;
    // The sound that carries the drive's plays (nullptr: none): while it is set, the play
    // keeps its time. It must be set back to nullptr before it goes away.
    virtual void setSoundClock(SoundClock* sound) = 0;
    // The terminal window's title for what the drive holds (disc_title.h), asked before
    // every frame is sent; empty: the terminal's own.
    virtual std::string windowTitle();

    // The capabilities only some back ends have (cdrom_capabilities.h); nullptr where this
    // one has none.
    virtual ForwardedMixer* forwardedMixer() { return nullptr; }
    virtual ExitNotes* exitNotes() { return nullptr; }
    virtual DriveVolume* driveVolume() { return nullptr; }
    virtual MediaWatch* mediaWatch() { return nullptr; }
    virtual AwaitedDrive* awaitedDrive() { return nullptr; }
};

// What a back end needs to build the set-up.
struct CdromSettings {
    std::string disc = "demo";              // the --disc value
    std::function<std::int64_t()> clockMs;  // monotonic
    bool discGiven = false;                 // --disc was on the command line
    AudioSetting audio{};                   // --audio, for a drive process started
    std::string device{};                   // a hardware drive's --cdrom value (auto or a path)
    PlayMode play = PlayMode::Digital;      // --play
    ReadMode read = ReadMode::Plain;        // --read
    std::string lookup = "off";             // --lookup, for a drive process started
    std::string lookupServer{};             // --lookup-server; empty: the service's own
    // The option was given: a drive already running is brought to it (or, where it cannot
    // be, the player says why and ends).
    bool audioGiven = false;
    bool playGiven = false;  // --play or --read
    bool deemphasis = true;  // --deemphasis auto
    // --deemphasis was given: a running drive that does otherwise is started anew with it
    // when it stands stopped, and refused with one line while it plays.
    bool deemphasisGiven = false;
    // A drive that has to be started in its own process is not waited for: the caller sets
    // itself up meanwhile and awaits the drive (AwaitedDrive) before the first request.
    bool awaitLater = false;
};

struct CdromBackEnd {
    std::string_view name;  // the --cdrom value, or what stands for the values it matches
    std::string_view help;  // one line for the usage text
    // Whether a --cdrom value names this back end; nullptr: only its name does.
    bool (*matches)(std::string_view source);
    // The set-up, or the one line why it cannot be made.
    Result<std::unique_ptr<Cdrom>> (*make)(const CdromSettings& settings);
};

// Every back end, in the order the usage text lists them; the first is the default.
std::span<const CdromBackEnd> cdromBackEnds();
// The back end a --cdrom value names; nullptr when none does.
const CdromBackEnd* findCdromBackEnd(std::string_view source);

// The virtual drive holding `disc` (or none), with its panel and the CD extension.
std::unique_ptr<Cdrom> makeVirtualCdrom(std::function<std::int64_t()> clockMs,
                                        std::optional<Disc> disc);

// A --cdrom value that names a device node: it holds a "/".
bool looksLikeDevice(std::string_view source);

// Makes the set-up the --cdrom value `source` names; a failure for an unknown source, or
// when the back end cannot be made.
Result<std::unique_ptr<Cdrom>> makeCdrom(std::string_view source, const CdromSettings& settings);

}  // namespace tondel::platform
