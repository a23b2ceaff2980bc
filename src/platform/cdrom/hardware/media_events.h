// The kernel's word that a removable disk's medium changed. Where the block layer polls a
// disk itself (its sysfs "events" list media_change and its poll interval is not 0), it sends
// a uevent on the kobject netlink socket ("change@.../block/sr0" with DISK_MEDIA_CHANGE=1, or
// DISK_EJECT_REQUEST=1 for the drive's button) that any user may read. The drive's process
// sleeps on that socket instead of looking at the device every second.
//
// A message only makes the drive look at its device: nothing in it is trusted, so a forged
// one costs one look.
#pragma once

#include "platform/internal.h"

#include <memory>
#include <string>
#include <string_view>

namespace tondel::platform {

struct DiskNumber {
    unsigned major = 0;
    unsigned minor = 0;
};

// Whether one uevent message (NUL-separated: "ACTION@DEVPATH", then KEY=VALUE lines) tells
// of a medium change or an eject request on `disk`. A field cut off at the end is dropped.
bool announcesMediaChange(std::string_view message, DiskNumber disk);

// Whether the kernel polls a disk for media changes and announces them, from its sysfs
// "events" and "events_poll_msecs" and the block module's events_dfl_poll_msecs (the
// interval of a disk whose own is -1).
bool kernelPollsDisk(std::string_view events, std::string_view pollMsecs,
                     std::string_view defaultPollMsecs);

class MediaEvents {
  public:
    // The kernel's announcements for the block device `node`; nullptr when there are none
    // (not a block device, a disk the kernel does not poll, no uevent socket).
    static std::unique_ptr<MediaEvents> open(const std::string& node);
    ~MediaEvents();
    MediaEvents(const MediaEvents&) = delete;
    MediaEvents& operator=(const MediaEvents&) = delete;

    // Readable when a message has arrived.
    int descriptor() const { return socket_; }
    // Reads what arrived; true when any of it was a change on this disk.
    bool drain();

  private:
    MediaEvents(int socket, DiskNumber disk) : socket_(socket), disk_(disk) {}

    int socket_;
    DiskNumber disk_;
};

}  // namespace tondel::platform
