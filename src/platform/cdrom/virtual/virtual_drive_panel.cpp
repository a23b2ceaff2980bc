// The virtual drive's front panel. Insert opens the disc only once the tray can take it, so
// a refused insert costs nothing; into a tray that holds a disc, it swaps the two.
#include "platform/cdrom/virtual/virtual_drive_panel.h"

#include <utility>

#include "platform/cdrom/disc/disc_titles.h"
#include "platform/cdrom/open_disc.h"

namespace tondel::platform {
namespace {

// The panel turns button presses into calls on the drive, and refusals into worded failures. It
// holds no disc or tray state of its own, so each press and each status query asks the drive
// afresh.
PanelResult done() {
    return PanelResult{};
}

PanelResult refused(std::string reason) {
    return Failure{std::move(reason)};
}

}  // namespace

PanelResult VirtualDrivePanel::eject() {
    // A locked door is the one cause for which the drive's eject fails, so the reason can be fixed
    // text.
    if (drive_.eject() != DeviceError::None) return refused("the door is locked");
    return done();
}

PanelResult VirtualDrivePanel::close() {
    drive_.closeTray();
    return done();
}

PanelResult VirtualDrivePanel::insert(std::string_view disc) {
    if (!drive_.trayOpen()) return refused("the tray is closed");
    OpenedDisc opened = openDisc(disc);
    if (!opened) return opened.failure();
    // Opening can succeed and still yield no disc, so this second test must precede the double
    // dereference below.
    if (!*opened) return refused("there is no disc to put in");
    // The drive refuses an insert just for a closed tray, which was ruled out above, so the result
    // is not checked.
    drive_.insert(**std::move(opened));
    return done();
}

PanelResult VirtualDrivePanel::remove() {
    // The drive's remove returns false for a closed tray and an empty one alike; testing the tray
    // first tells the two reasons apart.
    if (!drive_.trayOpen()) return refused("the tray is closed");
    if (!drive_.remove()) return refused("the tray is empty");
    return done();
}

PanelStatus VirtualDrivePanel::status() {
    return panelStatusOf(drive_);
}

PanelStatus panelStatusOf(VirtualDrive& drive) {
    PanelStatus status;
    status.trayOpen = drive.trayOpen();
    status.locked = drive.locked();
    status.ready = drive.ready();
    status.audio = drive.audioMode();
    status.position = drive.positionFrames();
    if (const Disc* disc = drive.disc()) {
        status.disc = disc->name;
        status.discNote = disc->fileNote;
        // Uses the stored position rather than asking again, so track and position agree even
        // while a play moves on.
        status.track = locate(*disc, status.position).track;
        nameTracks(status, *disc, titlesFor(*disc, nullptr));
        if (const DiscTrack* track = discTrack(*disc, status.track)) {
            status.trackPreEmphasis = track->preEmphasis;
        }
    }
    return status;
}

}  // namespace tondel::platform
