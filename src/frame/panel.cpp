// The main panel: the drive record, the look for the CD-ROM drive and the mixer, and the
// fourteen buttons of the player window in the order their numbers give.
#include <string>

#include "cd/cd.h"
#include "frame/frame.h"
#include "platform/console/cp437.h"
#include "platform/trace.h"
#include "player/player.h"
#include "windows/windows.h"

namespace tondel {
namespace {

struct ButtonSpec {
    int top;
    int left;
    int width;
    const char* hotKey;
    const char* label;  // UTF-8
    int state;
    const char* colours;
};

constexpr const char* kMarkedColours = "N/W,R+/W,GR+/W";
constexpr int kMixerPending = 0;  // replaced by the result of the mixer look-up

constexpr ButtonSpec kMainPanel[] = {
    {9, 16, 7, "C", "▲", Up, "N/W,N/W,R+/W"},
    {9, 23, 11, "P", "►", Greyed, ""},
    {9, 34, 8, "A", "||", Greyed, "N/W,N/W,G+*/W"},
    {9, 42, 7, "S", "■", Greyed, "N/W,N/W,R+/W"},
    {12, 16, 8, "V", "│◄", Greyed, ""},
    {12, 24, 8, "R", "◄◄", Greyed, ""},
    {12, 33, 8, "F", "►►", Greyed, ""},
    {12, 41, 8, "N", "►│", Greyed, ""},
    {9, 50, 12, "T", "~ime", Up, kMarkedColours},
    {12, 50, 12, "M", "~ode", Up, kMarkedColours},
    {15, 50, 12, "L", "~ock", Up, kMarkedColours},
    {15, 16, 12, "X", "E~it", Up, "N/W,R+/W,R+/W"},
    {15, 29, 10, "I", "~nfo", Up, kMarkedColours},
    {15, 39, 10, "B", "S~ mixer", kMixerPending, kMarkedColours},
};

}  // namespace

void INITBOUTON(ButtonTable& buttons, DriveState& drive) {
    PROC();
    drive = DriveState{};
    MSCDEXTEST(drive);
    const int mixerState = ISSBINST(MixerBasePort()) ? Up : Greyed;
    buttons = ButtonTable{};
    for (const ButtonSpec& b : kMainPanel) {
        const int state = b.state == kMixerPending ? mixerState : b.state;
        ADDBOUTON(buttons, b.top, b.left, b.width, b.hotKey, cp437(b.label), state, b.colours);
    }
}

}  // namespace tondel
