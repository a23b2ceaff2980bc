// The drive the test double plays: a tray, a disc, a door lock, a play position that runs at
// 75 frames a second of CLOCK_MONOTONIC, volume and the faults a control file asks for. The
// rules for eject and the lock are the Linux kernel's (drivers/cdrom/cdrom.c). Not locked:
// its caller holds the double's mutex.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "disc.h"

namespace cdrom_double {

// A SCSI check condition: sense key, additional sense code and qualifier.
struct Sense {
    uint8_t key = 0;
    uint8_t asc = 0;
    uint8_t ascq = 0;
    bool failed() const { return key != 0; }
};
constexpr Sense noSense{};
constexpr Sense notReadyNoMedium{0x02, 0x3A, 0x00};
constexpr Sense mediumReadError{0x03, 0x11, 0x00};
constexpr Sense invalidOpcode{0x05, 0x20, 0x00};
constexpr Sense lbaOutOfRange{0x05, 0x21, 0x00};
constexpr Sense invalidField{0x05, 0x24, 0x00};
constexpr Sense sequenceError{0x05, 0x2C, 0x00};
constexpr Sense illegalModeForTrack{0x05, 0x64, 0x00};
constexpr Sense removalPrevented{0x05, 0x53, 0x02};

// The audio status codes of the sub-channel (MMC READ SUB-CHANNEL, Linux CDROM_AUDIO_*).
enum class AudioStatus : uint8_t {
    playing = 0x11,
    paused = 0x12,
    completed = 0x13,
    none = 0x15,
};

class Drive {
  public:
    Drive();

    // The kernel's lock belongs to the device, not to a process: kept in the file at `path`
    // (there while locked), a lock left by a process that ended holds in the next one.
    void keepLockIn(std::string path);

    // The disc as the drive reports it: none while the tray is open.
    const Disc* readyDisc() const;
    bool trayOpen() const { return trayIsOpen; }
    bool hasDisc() const { return disc.has_value(); }

    // Opens and closes of the node in this process (the kernel's use count). As with the
    // kernel's default options, an open for data (without O_NONBLOCK) holds the door shut,
    // and the last close lets it go unless it is kept locked.
    void opened(bool forData);
    void closed();
    // An open without O_NONBLOCK closes an open tray and then needs a disc, as the kernel's
    // default options (auto-close) have it: 0 or ENOMEDIUM.
    int openForData();

    // Analog play from `start` up to (not including) `end`; errno values, 0 when done.
    int play(int32_t start, int32_t end);
    int playTracks(int firstTrack, int lastTrack);
    int pause();
    int resume();
    void stop();
    // The position now, the status to report (a completed play is reported once, then none).
    std::pair<AudioStatus, int32_t> subchannel();

    int eject();
    int closeTray();
    int lockDoor(bool lock);
    // The drive's own commands, sent as packets past the kernel's rules: PREVENT ALLOW MEDIUM
    // REMOVAL and START STOP UNIT's load and eject (refused while the door is held).
    void preventRemoval(bool prevent) { doorHeld = prevent; }
    Sense loadOrEject(bool load);
    bool takeMediaChanged();
    // How many changes of medium the drive has seen, for the kernel's announcements (which,
    // unlike the media-changed flag, no ioctl takes away).
    unsigned mediaChanges() const { return changes; }

    // The tray moved by hand and the disc put in it, from the control file.
    void moveTray(bool open);
    // The drive's own eject button: it opens the tray unless the door is held; false then.
    bool pressEject();
    // The drive's own skip button: a running play jumps `frames` on, up to its end.
    void skip(int32_t frames);
    void changeDisc(std::optional<Disc> newDisc);

    // A sector as READ CD returns it (2352 bytes); `audioOnly` when the command asked for
    // CD-DA sectors only.
    Sense readSector(int32_t lba, bool audioOnly, uint8_t* out) const;

    std::array<uint8_t, 4> volume{255, 255, 255, 255};
    int speed = 0;
    std::vector<std::pair<int32_t, int32_t>> readErrors;  // inclusive ranges
    long codeDelayMs = 0;  // how long READ SUB-CHANNEL of the MCN or an ISRC takes

  private:
    int32_t positionNow();
    void settle();
    void noteMediaChange();
    bool keptLock() const;
    void setKeptLock(bool lock);

    std::optional<Disc> disc;
    bool trayIsOpen = false;
    bool keepLocked = false;  // the kernel's lock, set by CDROM_LOCKDOOR
    std::string lockPath;     // where it is kept for every process; empty: in this one
    bool doorHeld = false;    // the drive's own: what the kernel or a packet last told it
    bool mediaChanged = false;
    unsigned changes = 0;
    int openCount = 0;

    AudioStatus status = AudioStatus::none;
    int32_t position = 0;   // where the head is (or was when play started or paused)
    int32_t playEnd = 0;    // the first sector not played
    int64_t playSince = 0;  // CLOCK_MONOTONIC ns at which the head was at `position`
};

}  // namespace cdrom_double
