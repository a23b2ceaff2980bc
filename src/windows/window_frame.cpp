// The shared frame of the secondary windows.
#include "windows/window_frame.h"

#include <optional>
#include <string>

#include "display/refresh.h"
#include "frame/frame.h"
#include "mouse/mouse.h"
#include "platform/console/console.h"
#include "platform/console/cp437.h"
#include "platform/trace.h"
#include "player/player.h"

namespace tondel {

void openFrame(std::string_view help, std::string_view title, int titleColumn,
               std::string& savedArea, std::string& savedHelp, std::string& savedColour,
               MouseState& mouse) {
    savedHelp.clear();
    // The help row is saved before LAIDE writes over it; with a mouse present, savedHelp stays
    // empty.
    if (!mouse.present) {
        savedHelp = SAVESCREEN(MAXROW(), 0, MAXROW(), MAXCOL());
        LAIDE(help, "N/W, G+/W");
    }
    // The pointer goes first, so that its image is not caught in savedArea and put back later.
    MSHIDE(mouse);
    savedColour = SETCOLOR("B+/N");
    savedArea = SAVESCREEN(kWindowTop, kWindowLeft, kWindowBottom, kWindowRight);
    // The titled box ends at row 14, one above the bar; eight border characters are followed by
    // the fill.
    BOX(kWindowTop, kWindowLeft, kWindowBar - 1, kWindowRight, cp437("┌─┐│┘─└│ "));
    OUTPOS(kWindowTop, titleColumn);
    DEVOUT(cp437(title));
    SETCOLOR("W/W");
    BOX(kWindowBar, kWindowLeft, kWindowBottom, kWindowRight, "         ");
}

void closeFrame(const std::string& savedArea, const std::string& savedHelp,
                const std::string& savedColour, MouseState& mouse) {
    MSHIDE(mouse);
    RESTSCREEN(kWindowTop, kWindowLeft, kWindowBottom, kWindowRight, savedArea);
    // Relies on mouse.present being unchanged since openFrame, as savedHelp holds a row only if it
    // was false then.
    if (!mouse.present) RESTSCREEN(MAXROW(), 0, MAXROW(), MAXCOL(), savedHelp);
    SETCOLOR(savedColour);
    MSSHOW(mouse);
    flushMouse(mouse);  // clicks made on the window are not the main panel's
}

void runWindow(OpenWindow& window, const std::function<bool(const std::string&)>& command,
               ButtonTable& buttons, DriveState& drive, DiscInfo& disc, TrackTable& tracks,
               PlayerState& state, MouseState& mouse) {
    MSSHOW(mouse);
    flushMouse(mouse);  // clicks made on the main panel before the window opened
    for (;;) {
        const std::optional<std::string> key = GETKEY(window.buttons, mouse);
        // The test on key comes first, so command never runs on an empty optional.
        if (key && command(*key)) break;
        GETSTATUS(buttons, drive, disc, tracks, state);
        // The Rewind state comes from the main panel's table, since GETSTATUS changes that one and
        // the window numbers its own buttons differently.
        DISPACTION(window.buttons, drive, disc, tracks, state, mouse,
                   GETETATBOU(buttons, BtnRewind));
    }
    closeFrame(window.savedArea, window.savedHelp, window.savedColour, mouse);
}

}  // namespace tondel
