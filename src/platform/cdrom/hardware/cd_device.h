// A real CD drive's device node, reached through libcdio and a descriptor of our own. The
// descriptor carries what libcdio has no plain call for (the door lock, the tray, the drive
// status, the media-changed flag); libcdio reads the TOC and runs the drive's own analog
// play. The kernel refuses an eject, and an unlock, while the drive is open more than once,
// so libcdio's handle is let go before an eject, and an eject is refused while our lock is on
// (libcdio's own eject would unlock the door behind our back).
#pragma once

#include "platform/internal.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/cdrom/disc/disc.h"
#include "platform/result.h"

namespace tondel::platform {

enum class TrayState {
    Open,
    Empty,     // closed, no disc
    NotReady,  // closed, the disc is still loading
    Ready,     // closed, a disc that reads
};

enum class AnalogStatus { None, Playing, Paused, Completed };

struct SubchannelReading {
    AnalogStatus status = AnalogStatus::None;
    std::uint8_t controlAdr = 0;
    int track = 0;              // binary; 0xAA in the lead-out
    int index = 0;              // binary
    std::int64_t absolute = 0;  // absolute frame
    std::int64_t relative = 0;  // frames into the track
};

class CdDevice {
  public:
    // Opens the drive at `path`, or a one-line reason a user can act on (no such device, no
    // permission and the group that grants it, busy, not a CD drive).
    static Result<std::unique_ptr<CdDevice>> open(const std::string& path);
    ~CdDevice();
    CdDevice(const CdDevice&) = delete;
    CdDevice& operator=(const CdDevice&) = delete;

    const std::string& path() const { return path_; }
    TrayState tray();
    // True once after the disc was changed or the tray opened since the last call.
    bool mediaChanged();
    // The disc in the tray, from its TOC and its CD-Text (no audio set); nullopt when none
    // reads.
    std::optional<Disc> readDisc();
    // The disc's media catalog number and a track's ISRC from the sub-channel (READ
    // SUB-CHANNEL formats 2 and 3); empty where the disc has none. Slow on some drives, so
    // asked from a thread of their own: they use only our descriptor, never libcdio's handle.
    std::string readCatalog() const;
    std::string readIsrc(int track) const;

    // Our lock on the door; it outlasts a close, so the destructor takes it off.
    bool lock(bool on);
    bool locked() const { return locked_; }
    // False (the reason in lastError()) while our lock is on.
    bool mayEject();
    // Opens the tray. Refused (false, with the reason in lastError()) while our lock is on or
    // another program holds the drive; the caller lets go of every other handle first.
    bool eject();
    bool closeTray();
    const std::string& lastError() const { return lastError_; }

    // The drive's own analog play, through libcdio.
    bool playAnalog(std::int64_t startFrame, std::int64_t endFrame);
    bool pauseAnalog();
    bool resumeAnalog();
    bool stopAnalog();
    std::optional<SubchannelReading> subchannel();
    bool setVolume(std::uint8_t left, std::uint8_t right);

    // libcdio's handle is opened again when next needed.
    void releaseLibrary();

  private:
    struct Library;
    CdDevice(std::string path, int fd);
    Library* library();

    std::string path_;
    int fd_ = -1;
    bool locked_ = false;
    bool unlockPending_ = false;  // an unlock the kernel put off while others held the drive
    std::string lastError_;
    std::unique_ptr<Library> library_;
};

// The first CD drive libcdio finds (--cdrom auto); empty when it finds none.
std::string defaultCdDrive();

}  // namespace tondel::platform
