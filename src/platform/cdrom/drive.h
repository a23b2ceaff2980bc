// What a CD-ROM device driver does for the CD extension: the device status, the audio
// IOCTL queries and the audio and tray commands of the MSCDEX device request set, each
// answered with a device error code. Positions are absolute frame numbers (75 a second,
// frame 0 = Red Book 0:00:00, so HSG sector 0 is frame 150).
#pragma once

#include "platform/internal.h"

#include <cstdint>
#include <optional>

#include "platform/audio/play_state.h"

namespace tondel::platform {

// Device error codes, as they go into the low byte of a request's status word.
enum class DeviceError : std::uint8_t {
    None = 0x00,
    NotReady = 0x02,        // no disc, tray open, or the disc is still spinning up
    UnknownCommand = 0x03,  // a command or IOCTL code the drive does not know
    GeneralFailure = 0x0C,  // a request the drive cannot carry out as asked
};

// Device parameter bits of the Device Status IOCTL.
inline constexpr std::uint32_t kStatusDoorOpen = 1u << 0;
inline constexpr std::uint32_t kStatusDoorUnlocked = 1u << 1;
inline constexpr std::uint32_t kStatusPlaysAudio = 1u << 4;
inline constexpr std::uint32_t kStatusRedBook = 1u << 9;  // HSG and Red Book addressing
inline constexpr std::uint32_t kStatusNoDisc = 1u << 11;

// Track control bytes (control in the high nibble, ADR 1 = position in the low one).
inline constexpr std::uint8_t kControlAudio = 0x01;
inline constexpr std::uint8_t kControlData = 0x41;
inline constexpr std::uint8_t kLeadOutTrack = 0xAA;

struct DiskInfo {
    std::uint8_t lowestTrack = 0;
    std::uint8_t highestTrack = 0;
    std::uint32_t leadOut = 0;  // Red Book address
};

struct TrackInfo {
    std::uint32_t start = 0;  // Red Book address
    std::uint8_t control = 0;
};

// Minute, second, frame in binary.
struct Msf {
    std::uint8_t minute = 0;
    std::uint8_t second = 0;
    std::uint8_t frame = 0;
};

struct QChannelInfo {
    std::uint8_t controlAdr = 0;
    std::uint8_t track = 0;  // BCD, AAh in the lead-out area
    std::uint8_t index = 0;  // BCD
    Msf trackTime;           // within the track (counting down inside an index 0 pregap)
    Msf discTime;            // the absolute position
};

struct AudioStatusInfo {
    bool paused = false;
    std::uint32_t start = 0;  // Red Book: start of the last play, or of the next resume
    std::uint32_t end = 0;    // Red Book: where that play ends
};

class Drive {
  public:
    virtual ~Drive() = default;

    // Device status always answers, disc or not.
    virtual std::uint32_t deviceStatus() = 0;
    // Audio is playing now: the busy bit of every request's status word.
    virtual bool audioPlaying() = 0;

    virtual DeviceError diskInfo(DiskInfo& info) = 0;
    virtual DeviceError trackInfo(int track, TrackInfo& info) = 0;
    virtual DeviceError qChannel(QChannelInfo& info) = 0;
    virtual DeviceError audioStatus(AudioStatusInfo& info) = 0;

    // Plays `count` frames from the absolute frame `startFrame`.
    virtual DeviceError play(std::int64_t startFrame, std::int64_t count) = 0;
    // Pauses a play, or ends a paused one.
    virtual DeviceError stopAudio() = 0;
    virtual DeviceError resumeAudio() = 0;

    virtual DeviceError eject() = 0;
    virtual DeviceError lockDoor(bool lock) = 0;
    virtual DeviceError closeTray() = 0;

    // How long, in milliseconds of the drive's own clock, until one of its answers can
    // change by itself, nothing being asked of it meanwhile. Events: a play reaches its
    // end, the position reaches another track or index, a disc finishes spinning up. Steps:
    // the position reaches a frame at which a player's play-mode steps act (nextStepFrame).
    // nullopt: none until the drive is asked to do something. A drive that cannot tell
    // answers 0: ask again at the next clock tick.
    virtual std::optional<std::int64_t> msUntilEvent() { return 0; }
    virtual std::optional<std::int64_t> msUntilStep() { return 0; }
    // While it plays, how long until the position reaches the absolute frame; nullopt when
    // the play ends first or nothing plays.
    virtual std::optional<std::int64_t> msUntilFrame(std::int64_t frame) {
        static_cast<void>(frame);
        return 0;
    }
    // While it plays, what its position counts from, in its clock; nullopt otherwise, or
    // when it cannot tell.
    virtual std::optional<PlayAnchor> playAnchor() { return std::nullopt; }
    // Steady: its answers move on by its own clock alone until its next event or until it is
    // asked to do something (a play's position counts on from its anchor), so a player may
    // work them out instead of asking (drive_moments.h). False for a drive whose plays
    // follow another clock (the sound's, a device's own).
    virtual bool steady() { return false; }
    // A count that moves on whenever the disc in the drive may have changed (put in, taken
    // out, swapped, or the drive itself replaced), the tray moving or not; 0 throughout
    // for a drive that cannot tell. The CD extension shows a change it has not yet shown
    // as the door opening and closing, which is all the player watches for.
    virtual std::uint64_t mediaChanges() { return 0; }
};

}  // namespace tondel::platform
