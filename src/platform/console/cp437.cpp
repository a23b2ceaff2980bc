// Code page 437 to Unicode and back, with the glyphs of the control codes 01h-1Fh as the
// text screen shows them.
#include "platform/console/cp437.h"

#include <array>
#include <unordered_map>

namespace tondel {
namespace {

// Each entry is the UTF-8 form of one code page 437 byte.
// clang-format off
constexpr std::array<std::string_view, 256> kGlyphs = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",
    " ", "!", "\"", "#", "$", "%", "&", "'", "(", ")", "*", "+", ",", "-", ".", "/",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ":", ";", "<", "=", ">", "?",
    "@", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",
    "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "[", "\\", "]", "^", "_",
    "`", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o",
    "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "{", "|", "}", "~", "⌂",
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", " ",
};
// clang-format on

// Decodes one UTF-8 sequence at text[i]; returns the code point and advances i.
// A malformed byte is taken as U+FFFD and skipped alone.
char32_t decode(std::string_view text, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte's high bits give the number of continuation bytes: 0xE2 >> 4 is 0x0E, so two
    // follow. A stray continuation byte such as 0x80 matches no pattern and gives -1.
    const int extra = lead < 0x80           ? 0
                      : (lead >> 5) == 0x06 ? 1
                      : (lead >> 4) == 0x0E ? 2
                      : (lead >> 3) == 0x1E ? 3
                                            : -1;
    // A sequence cut off by the end of the text counts as malformed too, which keeps the reads
    // below within bounds.
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size()) {
        ++i;
        return 0xFFFD;
    }
    // The mask keeps the lead's payload bits. For E2 98 BA it is 0x0F, leaving 2; the loop then
    // makes 0x98 and finally 0x263A.
    char32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
        // Only the lead is skipped, so the byte that broke the sequence is decoded afresh: C3 41
        // gives U+FFFD and then "A".
        if ((next & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        code = (code << 6) | (next & 0x3F);
    }
    i += static_cast<std::size_t>(extra) + 1;
    return code;
}

// The text must not be empty, as decode reads its first byte unchecked.
char32_t codePoint(std::string_view utf8) {
    std::size_t i = 0;
    return decode(utf8, i);
}

const std::unordered_map<char32_t, std::uint8_t>& reverseTable() {
    static const auto table = [] {
        std::unordered_map<char32_t, std::uint8_t> map;
        // Byte 0 and 20h-7Eh stay out of the table because cp437 passes codes below 7Fh through
        // without a lookup. 7Fh is included, since its glyph is a character of its own.
        for (int b = 255; b >= 0x7F; --b) map[codePoint(kGlyphs[b])] = static_cast<std::uint8_t>(b);
        for (int b = 0x1F; b >= 1; --b) map[codePoint(kGlyphs[b])] = static_cast<std::uint8_t>(b);
        return map;
    }();
    return table;
}

}  // namespace

std::string cp437(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t code = decode(utf8, i);
        // Control codes pass through as well, so a raw 01h and the glyph "☺" both end as byte 1.
        if (code < 0x7F) {
            out.push_back(static_cast<char>(code));
            continue;
        }
        const auto& table = reverseTable();
        const auto found = table.find(code);
        // U+FFFD has no entry, so malformed input also shows as '?', one for each byte skipped.
        out.push_back(found == table.end() ? '?' : static_cast<char>(found->second));
    }
    return out;
}

// The view points into the constant table, so it stays valid for the whole run.
std::string_view utf8Glyph(std::uint8_t cell) {
    return kGlyphs[cell];
}

}  // namespace tondel
