// Arguments as they appear in error messages: printable text as typed, everything a
// terminal could take for a control (C0, DEL, C1, broken or overlong UTF-8) escaped.
#include "platform/argument_text.h"

#include <cstdint>

namespace tondel::platform {
namespace {

// The length of the well-formed UTF-8 character at the front of `text` that a terminal
// prints (U+00A0 and above, no surrogate), or 0.
std::size_t printableCharacter(std::string_view text) {
    const auto lead = static_cast<std::uint8_t>(text[0]);
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07u;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<std::uint8_t>(text[i]);
        if ((next & 0xC0) != 0x80) return 0;
        code = code << 6 | (next & 0x3Fu);
    }
    static constexpr std::uint32_t kLeast[] = {0, 0, 0xA0, 0x800, 0x10000};
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return code >= kLeast[length] && code <= 0x10FFFF && !surrogate ? length : 0;
}

void appendEscaped(std::string& out, char byte) {
    static constexpr char kHex[] = "0123456789abcdef";
    const auto value = static_cast<std::uint8_t>(byte);
    out += "\\x";
    out += kHex[value >> 4];
    out += kHex[value & 15];
}

}  // namespace

std::string argumentText(std::string_view argument) {
    std::string out;
    std::size_t at = 0;
    while (at < argument.size() && at < kArgumentShown) {
        const char byte = argument[at];
        if (byte == '\\') {
            out += "\\\\";
            ++at;
        } else if (byte >= 0x20 && byte < 0x7F) {
            out += byte;
            ++at;
        } else if (const std::size_t length = printableCharacter(argument.substr(at))) {
            out += argument.substr(at, length);
            at += length;
        } else {
            appendEscaped(out, byte);
            ++at;
        }
    }
    if (at < argument.size()) out += "...";
    return out;
}

}  // namespace tondel::platform
