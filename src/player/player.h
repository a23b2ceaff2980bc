// The player core: the main loop and the records that live for the whole run, the drive
// poll and disc loading, the user commands, and the play modes with their track sequencing.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "buttons/buttons.h"
#include "cd/cd.h"
#include "mouse/mouse.h"
#include "platform/console/console.h"

namespace tondel {

struct SavedEnvironment {
    std::string screen;
    std::string color;
    int cursor = 0;
    bool cancel = false;
};

// status, playMode and timeMode are rows of the StatusLabelTable.
struct PlayerState {
    int status = 1;
    int playMode = 14;
    int timeMode = 19;
    // DAYSECONDS of the first typed digit while a number is pending. Its own field, since
    // at midnight the clock itself reads 0.
    std::optional<double> entryTime;
    int entryTrack = 0;
};

// clang-format off
enum StatusRow {
    StNone = 1, StNoMscdex, StNoCdrom, StNoDisc, StDataDisc, StDataTrack, StInit, StPlaying,
    StStop, StOpen, StPause, StClosing, StExit,
    ModeNormal = 14, ModeAutoPlay, ModeScan, ModeShuffle, ModeRepeat,
    TimeDisc = 19, TimeTrack, TimeDiscLeft, TimeTrackLeft
};
// clang-format on

struct StatusLabel {
    std::string label;   // code page 437
    std::string colour;  // colour string
};
using StatusLabelTableRows = std::vector<StatusLabel>;

// Module-wide values of the player core.
StatusLabelTableRows& StatusLabelTable();  // 23 rows, row r at index r - 1
int& MixerBasePort();
double& LoadStartTime();

// The seven records MAIN holds for the whole run.
struct MainRecords {
    SavedEnvironment environment;
    ButtonTable buttons;
    DriveState drive;
    DiscInfo disc;
    TrackTable tracks;
    PlayerState state;
    MouseState mouse;
};

void MAIN();
// MAIN in three steps, so that tests can run the loop pass by pass.
void mainStart(MainRecords& records);
bool mainPass(MainRecords& records);  // true when the Exit command ended the loop
void mainStop(MainRecords& records);

void SAVEENV(SavedEnvironment& environment);
void RESTENV(const SavedEnvironment& environment);
void INITVAR(DiscInfo& disc, TrackTable& tracks, PlayerState& state, MouseState& mouse);
void CLOSEVAR(MouseState& mouse);

// Drive poll and disc loading.
void GETSTATUS(ButtonTable& buttons, DriveState& drive, DiscInfo& disc, TrackTable& tracks,
               PlayerState& state);
bool INIT_CD(DriveState& drive, DiscInfo& disc, TrackTable& tracks, PlayerState& state);
void PlayToEnd(DriveState& drive, const DiscInfo& disc, RedBookAddress start);
// True when the loaded table holds track t (firstTrack to lastTrack).
bool isTrack(const DiscInfo& disc, const TrackTable& tracks, int track);
// True when track t is on the disc and a data track.
bool isDataTrack(const DiscInfo& disc, const TrackTable& tracks, int track);
// The first audio track after the current one; none when only data tracks, or no tracks,
// follow it.
std::optional<int> nextAudioTrack(const DiscInfo& disc, const TrackTable& tracks);
// CDAUQINFO that keeps currentTrack on the disc: a reported track outside the table (the
// lead-out area) keeps the last valid track, and a track-relative time becomes the end of
// that track. False when the request failed (the record is then unchanged).
bool readPosition(DriveState& drive, DiscInfo& disc, const TrackTable& tracks, int timeSelector);

// User commands; key is one upper-case character or nothing.
bool USER_ACTIO(ButtonTable& buttons, DriveState& drive, DiscInfo& disc, TrackTable& tracks,
                PlayerState& state, MouseState& mouse, const std::optional<std::string>& key);

// Play modes.
// Where in a track the play modes look at the position, announced to the waits at start.
std::span<const PlayMark> playModeMarks();
int RANDOM(int n, int avoid);
// A random track of the disc other than the current one (RANDOM over firstTrack..lastTrack).
int randomTrack(const DiscInfo& disc);
void playStep(DriveState& drive, DiscInfo& disc, TrackTable& tracks, PlayerState& state);
// Commits a typed track number when due; true when it committed.
bool commitTrack(DriveState& drive, DiscInfo& disc, const TrackTable& tracks, PlayerState& state);

}  // namespace tondel
