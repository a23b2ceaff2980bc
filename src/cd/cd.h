// CD audio device access: the records of the drive and the disc, the MSCDEX request layer,
// the disc and drive queries, the transport commands and the Red Book time arithmetic.
#pragma once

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
const TrackEntry* TRACKAT(const TrackTable& tracks, int track);
TrackEntry* TRACKAT(TrackTable& tracks, int track);

// Red Book arithmetic.
RedBookAddress RBSUBSTR(RedBookAddress a, RedBookAddress b);  // b - a
void RBTISUBSTR(DiscInfo& record, RedBookAddress b);          // fields 5-7 := b - fields 5-7
void RBTOTIME(DiscInfo& record, RedBookAddress b);
RedBookAddress TIMETORB(const DiscInfo& record);
long RBTOSIERRA(RedBookAddress b);

// Drive detection and device requests.
bool MSCDEXTEST(DriveState& drive);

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
