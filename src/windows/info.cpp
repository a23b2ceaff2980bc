// The Info window: a framed box of four text lines over the button area that scrolls the
// program's identification text, with Cancel, Up and Down buttons; the player keeps polling
// and refreshing while it is open.
#include <string>
#include <string_view>
#include <vector>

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

constexpr int kTextTop = 10;
constexpr int kTextColumn = 17;
constexpr int kTextWidth = 43;
constexpr int kVisibleLines = 4;

// Window button numbers; Up and Down answer to the arrow keys of the same names.
enum InfoButton { BtnCancel = 1, BtnUp, BtnDown };

struct TextLine {
    std::string_view text;
    bool centred;
};

// The identification text; lines 6 to 9 are one centred block of equal lengths.
constexpr TextLine kText[] = {
    {"", true},
    {"", true},
    {"Tondel V1.5 - 1995", true},
    {"The CD Player !", true},
    {"", true},
    {"The Tondel CD player project", true},
    {"Problems and ideas go to the", true},
    {"issue tracker of the project", true},
    {"where Tondel is kept online.", true},
    {"", true},
    {"If you like this program or", true},
    {"if you find a problem,", true},
    {"post me a message !", true},
    {"", true},
    {"Online : the Tondel issue tracker !", false},
};

// Shows a button pressed while one scroll step is made.
void scrollStep(ButtonTable& windowButtons, int button, int& first, int step,
                const std::vector<std::string>& lines, int total) {
    NEWETATBOU(windowButtons, button, Down);
    DISPLAYBOU(windowButtons);
    first += step;
    DISPLAYTEX(lines, kTextTop, kTextColumn, kVisibleLines, first, total);
    NEWETATBOU(windowButtons, button, Up);
    TICTAC(100);
}

// Carries out one key of the window; true when it closes the window.
bool infoCommand(ButtonTable& windowButtons, const std::string& key, int& first,
                 const std::vector<std::string>& lines, int total) {
    if (key == std::string(1, kKeyDown) && first <= total - kVisibleLines) {
        scrollStep(windowButtons, BtnDown, first, +1, lines, total);
    } else if (key == std::string(1, kKeyUp) && first > 1) {
        scrollStep(windowButtons, BtnUp, first, -1, lines, total);
    } else if (key == "C") {
        NEWETATBOU(windowButtons, BtnCancel, Down);
        DISPLAYBOU(windowButtons);
        TICTAC(200);
        NEWETATBOU(windowButtons, BtnCancel, Up);
        return true;
    }
    return false;
}

}  // namespace

void MAKEMYINFO(ButtonTable& windowButtons, std::string& savedArea, std::string& savedHelp,
                std::string& savedColour, MouseState& mouse) {
    PROC();
    openFrame("~Informations", " Info ", 35, savedArea, savedHelp, savedColour, mouse);
    windowButtons.clear();
    ADDBOUTON(windowButtons, 15, 16, 35, "C", "~ancel", Up, "N/W,R+/W,R+/W");
    ADDBOUTON(windowButtons, 15, 52, 5, std::string(1, kKeyUp), cp437("↑"), Up);
    ADDBOUTON(windowButtons, 15, 57, 5, std::string(1, kKeyDown), cp437("↓"), Up);
    DISPLAYBOU(windowButtons);
    SETCOLOR("G/N");
}

int MAKETXT(int width, std::vector<std::string>& lines) {
    PROC();
    lines.clear();
    for (const TextLine& line : kText) {
        lines.push_back(line.centred ? PADC(line.text, width) : PADR(line.text, width));
    }
    return static_cast<int>(lines.size());
}

void DISPLAYTEX(const std::vector<std::string>& lines, int row, int column, int count, int first,
                int total) {
    PROC();
    for (; first <= total && count > 0; ++row, ++first, --count) {
        OUTPOS(row, column);
        DEVOUT(lines.at(static_cast<std::size_t>(first - 1)));
    }
}

void MYINFO(ButtonTable& buttons, DriveState& drive, DiscInfo& disc, TrackTable& tracks,
            PlayerState& state, MouseState& mouse) {
    PROC();
    OpenWindow window;
    MAKEMYINFO(window.buttons, window.savedArea, window.savedHelp, window.savedColour, mouse);
    std::vector<std::string> lines;
    const int total = MAKETXT(kTextWidth, lines);
    int first = 1;
    DISPLAYTEX(lines, kTextTop, kTextColumn, kVisibleLines, first, total);
    const auto command = [&](const std::string& key) {
        return infoCommand(window.buttons, key, first, lines, total);
    };
    runWindow(window, command, buttons, drive, disc, tracks, state, mouse);
}

}  // namespace tondel
