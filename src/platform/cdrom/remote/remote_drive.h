// The drive's process as the player's machine sees it: the Drive interface for the CD
// extension, the mixer chip's two ports on the port bus, and the front panel, each
// forwarded over one DriveLink. A drive that does not answer reads as a closed drive with
// no disc, which answers "not ready"; a connection lost or made anew counts as a change of
// disc (mediaChanges), so the player loads the disc again once a drive answers.
#pragma once

#include "platform/internal.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/cdrom/drive.h"
#include "platform/cdrom/front_panel.h"
#include "platform/cdrom/remote/drive_link.h"
#include "platform/machine/machine_state.h"

namespace tondel::platform {

// What a drive that does not answer reports as its device status.
inline constexpr std::uint32_t kStatusGone = kStatusDoorUnlocked | kStatusNoDisc;

// Device Status, asked once a pass, is answered from the status the last reply carried
// while nothing can have changed it: no request that changes the drive, no notice from it,
// not past its next event, and within kHoldMs unless the drive is steady. The Q-channel of a
// steady drive's play is worked out from its last answer and the play's anchor until then.
// Track Info comes from the track list the Disk Info reply carried, until anything may have
// changed the drive.
class RemoteDrive final : public Drive {
  public:
    explicit RemoteDrive(DriveLink& link) : link_(link) {}

    std::uint32_t deviceStatus() override;
    // What the last reply said, so the busy bit costs no second round trip.
    bool audioPlaying() override { return playing_; }
    DeviceError diskInfo(DiskInfo& info) override;
    DeviceError trackInfo(int track, TrackInfo& info) override;
    DeviceError qChannel(QChannelInfo& info) override;
    DeviceError audioStatus(AudioStatusInfo& info) override;
    DeviceError play(std::int64_t startFrame, std::int64_t count) override;
    DeviceError stopAudio() override;
    DeviceError resumeAudio() override;
    DeviceError eject() override;
    DeviceError lockDoor(bool lock) override;
    DeviceError closeTray() override;
    // The drive's own moments, from the end of the last reply; 0 (the next tick) when it
    // carried none, or the drive may have changed since.
    std::optional<std::int64_t> msUntilEvent() override;
    std::optional<std::int64_t> msUntilStep() override;
    std::optional<std::int64_t> msUntilFrame(std::int64_t frame) override;
    // The drive's own count, on top of a count of the connections made and lost.
    std::uint64_t mediaChanges() override {
        return (link_.connections() << 32) + link_.driveMediaChanges();
    }

    // How long the device status the last reply carried is taken as the answer, from a
    // drive that is not steady: its plays follow the sound's clock, which may drift from the
    // clock its moments were counted in, but not by a frame within this.
    static constexpr std::int64_t kHoldMs = 50;

  private:
    // The drive learns the play marks the program announced (its steps' moments are counted
    // from them) once a connection and after each announcement.
    void tellPlayMarks();
    // The reply, with `words` words at least; nullopt when the drive did not answer.
    std::optional<Message> ask(const Message& request, std::size_t words);
    DeviceError command(const Message& request);
    // The moments of the last reply, while what they say is still what the drive answers.
    std::optional<DriveLink::Held> stillHeld();
    std::optional<std::uint32_t> heldStatus();
    std::optional<QChannelInfo> heldQChannel();
    void holdTracks(const DiskInfo& disk, const std::string& lines);
    std::optional<TrackInfo> heldTrack(int track);

    // The last Q-channel answer while a steady drive played, and the link's count of what
    // may have changed the drive when it came.
    struct HeldQChannel {
        QChannelInfo info;
        std::uint64_t changes = 0;
    };

    // The disc's tracks as the last Disk Info reply listed them, from lowestTrack on.
    struct HeldTracks {
        int lowestTrack = 0;
        std::vector<TrackInfo> tracks;
        std::uint64_t changes = 0;
    };

    DriveLink& link_;
    bool playing_ = false;
    std::optional<HeldQChannel> qChannel_;
    std::optional<HeldTracks> tracks_;
    // The link's connection count and the announcement count when the marks were told.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> marksTold_;
};

// The mixer chip's index and data ports at `basePort` + 4 and + 5, held by the drive.
class RemoteMixerPorts final : public PortDevice {
  public:
    RemoteMixerPorts(DriveLink& link, std::uint16_t basePort) : link_(link), base_(basePort) {}
    void attach(Machine& machine);

    // FFh, as from a port with no device, while the drive does not answer.
    std::uint8_t readPort(std::uint16_t port) override;
    void writePort(std::uint16_t port, std::uint8_t value) override;

  private:
    DriveLink& link_;
    std::uint16_t base_;
};

// The lines of `tondel-drive disc` as the drive sends them, a reply's worth at a time.
struct DiscLinesAnswer {
    bool answered = false;  // false: the drive did not answer, or answered out of shape
    std::vector<std::string> lines;
    std::string refusal;  // why there are none: the tray is open, say
};
using DriveAsker = std::function<std::optional<Message>(const Message&)>;
// Asks until every line came; a disc changed meanwhile is asked about afresh.
DiscLinesAnswer askDiscLines(const DriveAsker& ask);

class RemotePanel final : public FrontPanel {
  public:
    explicit RemotePanel(DriveLink& link) : link_(link) {}

    PanelResult eject() override;
    PanelResult close() override;
    PanelResult insert(std::string_view disc) override;
    PanelResult remove() override;
    PanelStatus status() override;
    // The drive's own line on its state; nullopt when it does not answer.
    std::optional<std::string> statusLine();
    DiscLinesAnswer discLines();

  private:
    PanelResult press(const Message& request);

    DriveLink& link_;
};

}  // namespace tondel::platform
