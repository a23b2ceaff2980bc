// The mixer window: four bar gauges for the master and CD volumes, left and right, over the
// button area, with Ok, a channel selector, a side selector, Lower and Raise; every change
// goes to the card at once, and the player keeps polling and refreshing while it is open.
#include <string>

#include "display/refresh.h"
#include "frame/frame.h"
#include "mouse/mouse.h"
#include "platform/console/console.h"
#include "platform/console/cp437.h"
#include "platform/trace.h"
#include "player/player.h"
#include "windows/window_frame.h"
#include "windows/windows.h"

namespace tondel {
namespace {

constexpr int kGaugeColumn = 37;
constexpr int kGaugeCells = 15;
constexpr int kGreenCells = 12;
constexpr int kPercentColumn = 54;
constexpr int kTopLevel = 15;

// Window button numbers; Lower and Raise answer to the Left and Right arrow keys.
enum MixerButton { BtnOk = 1, BtnChannel, BtnSide, BtnLower, BtnRaise };

// Steps the selected levels by one (-1 lowers, +1 raises), holding each within 0 to 15.
// The channel is named by the channel selector's hot-key, the side by the side selector's.
void stepLevels(MixerLevels& levels, const ButtonTable& windowButtons, int step) {
    const bool master = GETHKBOUTO(windowButtons, BtnChannel) == "M";
    const std::string side = GETHKBOUTO(windowButtons, BtnSide);
    int& left = master ? levels.masterLeft : levels.cdLeft;
    int& right = master ? levels.masterRight : levels.cdRight;
    const auto move = [step](int& level) {
        if (level + step >= 0 && level + step <= kTopLevel) level += step;
    };
    if (side == "+" || side == "L") move(left);
    if (side == "+" || side == "R") move(right);
}

// Lower or Raise: the button pressed while the card gets the stepped levels.
void changeLevels(ButtonTable& windowButtons, int button, int step, MixerLevels& levels) {
    NEWETATBOU(windowButtons, button, Down);
    DISPLAYBOU(windowButtons);
    stepLevels(levels, windowButtons, step);
    NEWETATBOU(windowButtons, button, Up);
    SETSBVOL(MixerBasePort(), levels);
    TICTAC(100);
}

// A selector moves on to its next hot-key and label, pressed for at least 200 ms.
void advanceSelector(ButtonTable& windowButtons, int button, const std::string& key) {
    NEWETATBOU(windowButtons, button, Down);
    DISPLAYBOU(windowButtons);
    TIC();
    if (button == BtnChannel) {
        if (key == "M") {
            NEWTXTBOUT(windowButtons, button, "C", "~D");
        } else {
            NEWTXTBOUT(windowButtons, button, "M", "~aster");
        }
    } else if (key == "+") {
        NEWTXTBOUT(windowButtons, button, "L", "~eft");
    } else if (key == "L") {
        NEWTXTBOUT(windowButtons, button, "R", "~ight");
    } else {
        NEWTXTBOUT(windowButtons, button, "+", "L~R");
    }
    NEWETATBOU(windowButtons, button, Up);
    TAC(200);
}

// Carries out one key of the window; true when it closes the window. The levels are read
// from the card before the action and drawn from a fresh read after it.
bool mixerCommand(ButtonTable& windowButtons, const std::string& key) {
    MixerLevels levels = GETSBVOL(MixerBasePort());
    if (key == std::string(1, kKeyLeft)) {
        changeLevels(windowButtons, BtnLower, -1, levels);
    } else if (key == std::string(1, kKeyRight)) {
        changeLevels(windowButtons, BtnRaise, +1, levels);
    } else if (key == GETHKBOUTO(windowButtons, BtnChannel)) {
        advanceSelector(windowButtons, BtnChannel, key);
    } else if (key == GETHKBOUTO(windowButtons, BtnSide)) {
        advanceSelector(windowButtons, BtnSide, key);
    } else if (key == "O") {
        NEWETATBOU(windowButtons, BtnOk, Down);
        DISPLAYBOU(windowButtons);
        NEWETATBOU(windowButtons, BtnOk, Up);
        TICTAC(200);
        return true;
    }
    MAKEJAUGES(GETSBVOL(MixerBasePort()));
    return false;
}

}  // namespace

void MAKEMYMIXE(ButtonTable& windowButtons, std::string& savedArea, std::string& savedHelp,
                std::string& savedColour, MouseState& mouse) {
    PROC();
    openFrame("~Sound~Blaster mixer", " SB mixer ", 33, savedArea, savedHelp, savedColour, mouse);
    SETCOLOR("G/N");
    OUTPOS(10, 20);
    DEVOUT("Master");
    OUTPOS(12, 20);
    DEVOUT("    CD");
    SETCOLOR("R/N");
    for (const int row : {10, 12}) {
        OUTPOS(row, 30);
        DEVOUT("Left");
        OUTPOS(row + 1, 29);
        DEVOUT("Right");
    }
    windowButtons.clear();
    ADDBOUTON(windowButtons, 15, 16, 14, "O", "~k", Up, "N/W,R+/W,R+/W");
    ADDBOUTON(windowButtons, 15, 32, 10, "M", "~aster", Up, "N/W,R+/W,GR+/W");
    ADDBOUTON(windowButtons, 15, 42, 9, "+", "L~R", Up, "N/W,R+/W,GR+/W");
    ADDBOUTON(windowButtons, 15, 52, 5, std::string(1, kKeyLeft), cp437("←"), Up);
    ADDBOUTON(windowButtons, 15, 57, 5, std::string(1, kKeyRight), cp437("→"), Up);
    DISPLAYBOU(windowButtons);
    SETCOLOR("G/N");
}

void MAKEJAUGES(const MixerLevels& levels) {
    PROC();
    static const std::string cell = cp437("■");
    const int values[] = {levels.masterLeft, levels.masterRight, levels.cdLeft, levels.cdRight};
    for (int k = 1; k <= 4; ++k) {
        const int row = kWindowTop + k;
        const int level = values[k - 1];
        for (int j = 0; j < kGaugeCells; ++j) {
            SETCOLOR(level <= j ? "N+/N" : j >= kGreenCells ? "R+/N" : "G+/N");
            OUTPOS(row, kGaugeColumn + j);
            DEVOUT(cell);
        }
        SETCOLOR("GR+/N");
        OUTPOS(row, kPercentColumn);
        DEVOUT(STR(level / 15.0 * 100, 3) + "%");
    }
}

void MYMIXER(ButtonTable& buttons, DriveState& drive, DiscInfo& disc, TrackTable& tracks,
             PlayerState& state, MouseState& mouse) {
    PROC();
    OpenWindow window;
    MAKEMYMIXE(window.buttons, window.savedArea, window.savedHelp, window.savedColour, mouse);
    MAKEJAUGES(GETSBVOL(MixerBasePort()));
    const auto command = [&](const std::string& key) { return mixerCommand(window.buttons, key); };
    runWindow(window, command, buttons, drive, disc, tracks, state, mouse);
}

}  // namespace tondel
