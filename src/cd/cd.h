// CD audio device access: the records of the drive and the disc, the MSCDEX request layer,
// the disc and drive queries, the transport commands and the Red Book time arithmetic.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tondel {

struct PlayerState;

// A CD position or span: frame in bits 0-7, second in 8-15, minute in 16-23.
using RedBookAddress = std::uint32_t;

struct DriveState {
    int driveNumber = -1;  // 0 = A:, -1 = no drive found
    bool busy = false;
    bool paused = false;
    bool doorClosed = false;
    bool doorLocked = false;
    int lastError = 0;
};

// Fields that have not been read yet hold 0.
struct DiscInfo {
    int firstTrack = 0;
    int lastTrack = 0;
    RedBookAddress leadOut = 0;
    int currentTrack = 0;
    int minutes = 0;
    int seconds = 0;
    int frames = 0;
    int trackIndex = 0;
};

struct TrackEntry {
    RedBookAddress start = 0;
    RedBookAddress length = 0;
    bool dataTrack = false;
};

// The loaded disc's tracks, addressed by track number: entries[t] describes track t, so a
// disc whose first track is above 1 keeps empty entries below it.
struct TrackTable {
    std::vector<TrackEntry> entries;
};

// The entry of track t, or nullptr when the table has no such track.
const TrackEntry* trackAt(const TrackTable& tracks, int track);
TrackEntry* trackAt(TrackTable& tracks, int track);

// Red Book arithmetic.
RedBookAddress RBSUBSTR(RedBookAddress a, RedBookAddress b);  // b - a
void RBTISUBSTR(DiscInfo& record, RedBookAddress b);          // fields 5-7 := b - fields 5-7
void RBTOTIME(DiscInfo& record, RedBookAddress b);
RedBookAddress TIMETORB(const DiscInfo& record);
long RBTOSIERRA(RedBookAddress b);
// The frames a span covers, all of them: the count a play over the span needs.
long spanFrames(RedBookAddress span);

// Drive detection and device requests.
bool MSCDEXTEST(DriveState& drive);

// Device request commands and the sizes of the blocks the program sends.
enum RequestCommand : std::uint8_t {
    CmdIoctlInput = 3,
    CmdIoctlOutput = 12,
    CmdPlayAudio = 132,
    CmdStopAudio = 133,
    CmdResumeAudio = 136,
};
inline constexpr std::size_t kHeaderSize = 13;  // the common header, and its length byte
inline constexpr std::size_t kIoctlRequestSize = 26;
inline constexpr std::size_t kPlayRequestSize = 22;
inline constexpr std::size_t kControlBlockMax = 11;

// A request block as it goes to the driver: the bytes in use are bytes[0..size).
struct RequestHeader {
    std::array<std::uint8_t, kIoctlRequestSize> bytes{};
    std::size_t size = kHeaderSize;
};

// An IOCTL transfer buffer: byte 0 the IOCTL code, then the input and output bytes.
struct ControlBlock {
    std::array<std::uint8_t, kControlBlockMax> bytes{};
    std::size_t size = 0;
};

// A header of `command` with no further fields (stop, resume; play adds its own).
RequestHeader newRequest(std::uint8_t command);
// A control block of `size` bytes whose byte 0 is `code`.
ControlBlock newBlock(std::uint8_t code, std::size_t size);
// Sends the request to the drive; for IOCTL commands `block` is the control block, whose
// address and length go into the header. On return the header holds the status word and
// the block the driver's output. False, with the error code stored, on an error status.
bool SendDeviceRequest(DriveState& drive, RequestHeader& header, ControlBlock* block);
// The status word a sent header carries back.
std::uint16_t statusWord(const RequestHeader& header);

// Queries.
bool CDDVSTATUS(DriveState& drive);
bool CDDKINFO(DriveState& drive, DiscInfo& disc, PlayerState& state);
bool CDTKINFO(DriveState& drive, int track, TrackEntry& entry);
bool CDAUQINFO(DriveState& drive, DiscInfo& disc, int timeSelector);
bool CDAUSTATUS(DriveState& drive);

// Transport commands.
bool CDPLAY(DriveState& drive, RedBookAddress start, long count);
bool CDSTOP(DriveState& drive);
bool CDRESUME(DriveState& drive);
bool CDOPEN(DriveState& drive);
bool CDCLOSE(DriveState& drive);
bool CDLOCK(DriveState& drive, int lock);

}  // namespace tondel
