// The screen as terminal output: what must be sent to bring the terminal from the frame it
// was last sent to the screen's present cells (ECMA-48 CUP, CUF, ED and SGR; the glyphs in
// the terminal's character set).
#pragma once

#include "platform/internal.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/console/screen.h"
#include "platform/console/terminal/glyphs.h"
#include "platform/console/terminal/input_decoder.h"
#include "platform/console/terminal/palette.h"

namespace tondel::platform {

struct TerminalSize {
    int rows = 25;
    int columns = 80;
    bool operator==(const TerminalSize&) const = default;
};

// The rows the player's window lies in on every screen (0 to 19): a terminal shows the
// player while it has these rows and 80 columns, whatever the screen's own rows.
inline constexpr int kWindowRows = Screen::kMinRows;

// Where a screen of the given rows sits in the terminal: centred, or at the top left when
// the terminal has fewer rows than the screen (its rows are those shown) or is too small.
ScreenArea centredArea(TerminalSize terminal, int screenRows);
// The terminal shows the screen: at least 80 columns and the window's rows.
bool screenFits(TerminalSize terminal, int screenRows);
// The row of the terminal's area a screen row is shown on, -1 for none: a terminal with
// fewer rows than the screen shows its first rows and, on its last, the screen's last row
// (the help line).
int shownRow(int row, int screenRows, int areaRows);

// The line shown instead of the screen while the terminal is too small.
std::string smallTerminalNotice(int neededRows = kWindowRows);

class Renderer {
  public:
    // Cells are drawn in the terminal's character set (as nl_langinfo names it).
    explicit Renderer(ColourDepth depth, std::string_view codeset = "UTF-8")
        : depth_(depth), glyphs_(glyphTableFor(codeset)), utf8_(isUtf8(codeset)) {}

    // The bytes that show the screen on a terminal of the given size. Only the cells that
    // changed since the last call are sent, unless the size changed or the terminal was
    // invalidated; a terminal too small for the screen gets the notice once.
    std::string render(const Screen& screen, TerminalSize terminal);
    // Forgets what the terminal shows (after it was given back and taken again).
    void invalidate() { mode_ = Shown::Nothing; }

  private:
    enum class Shown { Nothing, Notice, Screen };
    void redrawAll(const Screen& screen, ScreenArea area, std::string& out);
    void sendChanges(const Screen& screen, ScreenArea area, std::string& out);
    bool rowAsSent(const Screen& screen, int row) const;
    void moveTo(const Screen& screen, ScreenArea area, int row, int column, std::string& out);
    void setAttribute(std::uint8_t attribute, std::string& out);
    void putCell(Cell cell, int terminalColumn, std::string& out);

    ColourDepth depth_;
    GlyphTable glyphs_;
    bool utf8_;
    Shown mode_ = Shown::Nothing;
    TerminalSize size_;
    std::vector<Cell> sent_;
    // The terminal's cursor, in terminal cells from 0; none when not known.
    std::optional<int> cursorRow_, cursorColumn_;
    // The attribute the terminal draws with; none after a reset.
    std::optional<std::uint8_t> attribute_;
};

}  // namespace tondel::platform
