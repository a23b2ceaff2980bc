// The program's spine: saving the screen environment, creating the records of the run,
// the four-step loop (poll, input, command, refresh) and putting everything back at exit.
#include <string_view>

#include "display/digits.h"
#include "display/refresh.h"
#include "frame/frame.h"
#include "platform/console/console.h"
#include "platform/console/cp437.h"
#include "platform/trace.h"
#include "player/player.h"

namespace tondel {
namespace {

// Runs the player from start to exit. MAIN owns the records and lends them by reference to each
// step: mainStart saves the screen and fills the records, mainPass is repeated until a command
// asks to exit, and mainStop clears up and restores the screen. The status labels and the digit
// font are process-wide instead, and hold their contents only between INITVAR and CLOSEVAR.
constexpr std::string_view kHotKeyHelp =
    "~Hot-Keys :     ▲~C    ►~P    ||~A    ■~S    │◄~V    ◄◄~R    ►►~F    ►│~N    ";

struct LabelSource {
    std::string_view label;
    std::string_view colour;
};

// The order must follow StatusRow, since row r sits at index r - 1: StPlaying is 8 and finds
// "Playing" at index 7. A row inserted here but not in the enum would shift the labels after it.
constexpr LabelSource kStatusLabels[] = {
    {"-", "R+*/N"},          {"No MscDex", "R+*/N"},  {"No CD-ROM", "R+*/N"},
    {"No Disc!", "R+/N"},    {"Data Disc", "R+/N"},   {"Data Track", "R+/N"},
    {"Init", "R+*/N"},       {"Playing", "G+/N"},     {"Stop", "G+/N"},
    {"Open", "G+/N"},        {"Pause", "G+*/N"},      {"Closing...", "G+*/N"},
    {"Exit", "R+/N"},        {"Normal", "W/N"},       {"AutoPlay", "W/N"},
    {"Scan", "W/N"},         {"Shuffle", "W/N"},      {"Repeat", "W/N"},
    {"Disc Time", "GR+/N"},  {"Track Time", "GR+/N"}, {"Disc Left", "GR+/N"},
    {"Track Left", "GR+/N"}, {"Data Track", "GR+/N"},
};

StatusLabelTableRows makeStatusLabels() {
    StatusLabelTableRows rows;
    for (const LabelSource& source : kStatusLabels) {
        rows.push_back(StatusLabel{cp437(source.label), std::string(source.colour)});
    }
    return rows;
}

}  // namespace

StatusLabelTableRows& StatusLabelTable() {
    static StatusLabelTableRows table;
    return table;
}

int& MixerBasePort() {
    static int port = 0;
    return port;
}

double& LoadStartTime() {
    static double start = 0;
    return start;
}

void SAVEENV(SavedEnvironment& environment) {
    PROC();
    environment = SavedEnvironment{};
    environment.screen = SAVESCREEN(0, 0, MAXROW(), MAXCOL());
    environment.color = SETCOLOR();
    // This call and the next return the old setting while changing it, so a second SAVEENV before
    // RESTENV would record the changed values and the originals would be lost.
    environment.cursor = SETCURSOR(0);
    environment.cancel = SETCANCEL(false);
}

void RESTENV(const SavedEnvironment& environment) {
    PROC();
    RESTSCREEN(0, 0, MAXROW(), MAXCOL(), environment.screen);
    SETCOLOR(environment.color);
    SETCURSOR(environment.cursor);
    SETCANCEL(environment.cancel);
}

void INITVAR(DiscInfo& disc, TrackTable& tracks, PlayerState& state, MouseState& mouse) {
    PROC();
    disc = DiscInfo{};
    tracks = TrackTable{};
    state = PlayerState{StNone, ModeNormal, TimeDisc, std::nullopt, 0};
    mouse = MouseState{};
    if (MSTEST(mouse)) {
        MSSHOW(mouse);
        mouse.previousDown = false;
    } else {
        // Without a mouse the buttons can only be worked by key, so the hot keys are shown instead
        // of a pointer.
        LAIDE(kHotKeyHelp, "N/W, G+/W");
    }
    DigitFont() = makeFont();
    StatusLabelTable() = makeStatusLabels();
}

void CLOSEVAR(MouseState& mouse) {
    PROC();
    // The pointer is taken off before mainStop goes on to RESTENV, which rewrites the whole
    // screen.
    MSHIDE(mouse);
    StatusLabelTable().clear();
    DigitFont() = DigitFontTable{};
}

void mainStart(MainRecords& records) {
    announcePlayMarks(playModeMarks());
    LoadStartTime() = 0;
    // This must precede DISPWINDOW, or the exit would put the player's own window back instead of
    // what was there before.
    SAVEENV(records.environment);
    DISPWINDOW();
    INITBOUTON(records.buttons, records.drive);
    INITVAR(records.disc, records.tracks, records.state, records.mouse);
}

bool mainPass(MainRecords& r) {
    // Polled first, so that the command and the refresh work on the status just read.
    GETSTATUS(r.buttons, r.drive, r.disc, r.tracks, r.state);
    const std::optional<std::string> key = GETKEY(r.buttons, r.mouse);
    // An exit leaves before DISPACTION, so the last pass draws nothing more.
    if (USER_ACTIO(r.buttons, r.drive, r.disc, r.tracks, r.state, r.mouse, key)) return true;
    DISPACTION(r.buttons, r.drive, r.disc, r.tracks, r.state, r.mouse,
               GETETATBOU(r.buttons, BtnRewind));
    return false;
}

void mainStop(MainRecords& records) {
    CLOSEVAR(records.mouse);
    RESTENV(records.environment);
}

void MAIN() {
    PROC();
    MainRecords records;
    mainStart(records);
    // The condition does all the work of a pass, so the body stays empty.
    while (!mainPass(records)) {
    }
    mainStop(records);
}

}  // namespace tondel
