// A player's (or the front panel command's) connection to the drive's process. It starts
// the drive on first use when none answers, and after the drive goes away it connects
// again at most once a second, starting a fresh drive, unless the drive was told "off":
// then it only connects to a drive that someone else starts, once its socket is there.
// Every connection begins with the protocol versions of both ends: a drive of another
// version is used only for "off"; at the start, one that stands stopped is told off and a
// fresh one started. No request waits longer than 250 ms in all.
#pragma once

#include "platform/internal.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/cdrom/remote/spawned_drives.h"
#include "platform/drive_protocol/drive_moments.h"
#include "platform/drive_protocol/message.h"
#include "platform/drive_protocol/socket_place.h"
#include "platform/result.h"

namespace tondel::platform {

struct DriveLinkSettings {
    SocketPlace place;
    // The drive's program; empty: tondel-drive in the folder of this process's program.
    std::string program;
    // Arguments after "serve" for a drive this link starts (see serveArguments).
    std::vector<std::string> serveArguments;
    bool startDrive = true;  // false: only a running drive is used
    std::function<std::int64_t()> clockMs;
    // No versions are exchanged: for "off", which reaches a drive of any build alike.
    bool anyVersion = false;
};

class DriveLink {
  public:
    static constexpr std::int64_t kReconnectMs = 1000;
    static constexpr std::int64_t kStartWaitMs = 2000;
    static constexpr std::int64_t kConnectRetryMs = 20;
    // How often open() tries again when a drive it has just started said it listens (or
    // ended, having met another drive starting at once) but does not answer yet.
    static constexpr std::int64_t kStartRetryMs = 2;

    explicit DriveLink(DriveLinkSettings settings);
    ~DriveLink();
    DriveLink(const DriveLink&) = delete;
    DriveLink& operator=(const DriveLink&) = delete;

    // Connects now, starting the drive when none answers and waiting up to 2 s for it.
    // A one-line reason when no drive could be reached.
    Done open();
    // open() in two steps, so that the caller can set itself up while a drive starts:
    // connects now or starts the drive without waiting for it (a one-line reason when
    // neither can be done), then, after that succeeded, waits for a drive it started (the
    // first request waits too when this is not called).
    Done connectOrStart();
    Done awaitDrive();
    // One request and its reply; nullopt when the drive does not answer in time, has gone,
    // or sent something that is no message (the connection is then dropped).
    std::optional<Message> request(const Message& message);

    // Tells the drive off and, once it has gone, starts one with this link's arguments and
    // waits for it, or a one-line reason.
    Done replaceDrive();
    // The drive connected to played or was paused when the connection was made.
    bool driveInUse() const { return driveInUse_; }

    bool connected() const { return fd_ >= 0; }
    // Counts the connections made and lost: a drive met anew may hold another disc.
    std::uint64_t connections() const { return connections_; }
    // The drive's count of changes of its disc, from the last reply that carried it on
    // this connection (0 before one has).
    std::uint64_t driveMediaChanges() const { return driveMediaChanges_; }
    // This link started the drive it is connected to (its serve arguments took effect).
    bool startedDrive() const { return startedDrive_; }
    // The drive said it is going off: the link neither reconnects nor starts another.
    bool driveLeft() const { return driveLeft_; }
    // The connection, readable when the drive has sent something unasked (a change through
    // its panel, or that it is leaving); -1 while not connected.
    int descriptor() const { return fd_; }
    // Reads what the drive sent unasked, without waiting; true when the drive changed.
    bool takeNotices();
    // The keys the drive's transport buttons pressed on this player since last taken.
    std::string takePresses() { return std::exchange(presses_, {}); }
    // While not connected, what the waits are to watch: readable once a drive this link
    // started has ended (after "off", say), or once something is made in the socket's
    // folder after the drive left (a drive someone else starts); -1 when there is nothing.
    int unconnectedDescriptor() const;
    // Reaps the drives this link started that have ended, and reads the folder's watch.
    void takeUnconnected();

    // The moments the last reply ended with, and when their request was sent (by this
    // link's clock, no later than the drive counted them from): held, that is kept to answer
    // from without asking, while nothing may have changed the drive.
    struct Held {
        DriveMoments moments;
        std::int64_t askedMs = 0;
    };
    // nullopt when the last reply had none, or when anything may have changed the drive
    // since: a request that changes it, a notice, the connection lost or made anew.
    std::optional<Held> held() const { return heldChanges_ == changes_ ? held_ : std::nullopt; }
    // Counts what may have changed the drive as this link sees it (see held()).
    std::uint64_t changes() const { return changes_; }
    std::int64_t nowMs() const { return settings_.clockMs(); }

  private:
    using Deadline = std::chrono::steady_clock::time_point;
    // What a connection found at the other end.
    enum class Met {
        Drive,         // a drive of our version, connected
        Absent,        // nothing listens (errno says why)
        OtherVersion,  // a drive of another version (otherVersion_ says what), not kept
        Silent,        // a drive that does not answer in time, not kept
    };
    struct OtherVersion {
        std::optional<std::int64_t> version;  // nullopt: a build from before versions
        bool inUse = false;                   // playing or paused
    };

    Met connectNow(Deadline until);
    Met greet(Deadline until);
    std::string otherVersionLine() const;
    void watchFolder();
    std::optional<Message> exchange(const Message& message, Deadline until);
    // Starts a drive; `awaited`: with a pipe that reads at its end once the drive listens
    // (or has ended), for awaitDrive() to wait on.
    Done startDrive(bool awaited);
    void reconnect(Deadline until);
    void drop();
    bool notice(const Message& message);
    void hold(const Message& reply, MessageKind request, std::int64_t askedMs);

    DriveLinkSettings settings_;
    SpawnedDrives drives_;
    int fd_ = -1;
    int ready_ = -1;         // the read end of a started drive's pipe, until awaited
    bool awaiting_ = false;  // a drive was started for awaitDrive() to wait for
    bool startedDrive_ = false;
    bool driveLeft_ = false;
    std::uint64_t connections_ = 0;
    std::uint64_t driveMediaChanges_ = 0;
    bool driveInUse_ = false;
    std::optional<OtherVersion> otherVersion_;  // what the last connection met
    int folderWatch_ = -1;                      // inotify on the folder, once the drive left
    std::optional<std::int64_t> lastAttemptMs_;
    std::optional<std::int64_t> startedAtMs_;  // a drive was started and may not listen yet
    std::optional<Held> held_;
    std::string presses_;
    std::uint64_t heldChanges_ = 0;
    std::uint64_t changes_ = 1;  // nothing is held before the first reply
};

// The folder holding this process's program, from /proc/self/exe; empty when unknown.
std::string programFolder();

}  // namespace tondel::platform
