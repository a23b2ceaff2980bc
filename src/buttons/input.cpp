// The input poll of every interactive loop: a fresh press of the left mouse button on a
// button gives its hot-key, otherwise a waiting key gives its character, both upper-cased.
#include <array>
#include <string>

#include "buttons/buttons.h"
#include "mouse/mouse.h"
#include "platform/console/console.h"
#include "platform/console/cp437.h"
#include "platform/trace.h"

namespace tondel {
namespace {

// Every character to itself, except a-z and the accented small vowels of code page 437.
std::array<char, 256> makeUpperTable() {
    std::array<char, 256> table{};
    for (int code = 0; code < 256; ++code) table[code] = static_cast<char>(code);
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        table[static_cast<unsigned char>(letter)] = static_cast<char>(letter - 'a' + 'A');
    }
    const std::string accented = cp437("üéâäàêëèïîìôöòûùáíóú");
    const std::string plain = "UEAAAEEEIIIOOOUUAIOU";
    for (std::size_t i = 0; i < accented.size(); ++i) {
        table[static_cast<unsigned char>(accented[i])] = plain[i];
    }
    return table;
}

std::optional<std::string> mousePress(const ButtonTable& table, MouseState& mouse) {
    MSGETSTATE(mouse);
    const bool down = mouse.leftDown.value_or(false);
    std::optional<std::string> result;
    if (down && !mouse.previousDown) {
        result = FINDLCBOUT(table, mouse.row.value_or(0), mouse.column.value_or(0));
    }
    mouse.previousDown = down;
    return result;
}

}  // namespace

char upperKey(char character) {
    static const std::array<char, 256> upper = makeUpperTable();
    return upper[static_cast<unsigned char>(character)];
}

std::optional<std::string> GETKEY(const ButtonTable& table, MouseState& mouse) {
    PROC();
    std::optional<std::string> result;
    if (mouse.present) result = mousePress(table, mouse);
    if (result) return result;
    const int code = KEYCODE();
    if (code == 0) return std::nullopt;
    return std::string(1, upperKey(static_cast<char>(code & 0xFF)));
}

}  // namespace tondel
