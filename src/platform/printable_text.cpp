// Printable text: UTF-8 decoded as RFC 3629 has it (no overlong form, no surrogate), the
// control characters those of ECMA-48 (C0, DEL and C1, U+0080 to U+009F).
#include "platform/printable_text.h"

#include <cstdint>
#include <optional>
#include <tuple>
#include <utility>

namespace tondel::platform {
namespace {

// The code point of the UTF-8 sequence at text[at], and its length; nullopt when invalid.
std::optional<std::pair<char32_t, std::size_t>> utf8At(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[at + i]); };
    const std::uint8_t lead = byte(0);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if ((lead >= 0x80 && lead < 0xC2) || lead > 0xF4 || at + length > text.size()) {
        return std::nullopt;
    }
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
        code = code << 6 | (byte(i) & 0x3F);
    }
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) {
        return std::nullopt;
    }
    return std::pair{code, length};
}

bool validUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const auto point = utf8At(text, at);
        if (!point) return false;
        at += point->second;
    }
    return true;
}

void appendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else {  // Latin-1 only comes this way: two bytes
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

bool isControl(char32_t code) {
    return code < 0x20 || (code >= 0x7F && code < 0xA0);
}

}  // namespace

std::string printableText(std::string_view text, std::string_view control) {
    const bool utf8 = validUtf8(text);
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length = 1;
        char32_t code = static_cast<std::uint8_t>(text[at]);
        if (utf8) std::tie(code, length) = *utf8At(text, at);
        if (isControl(code)) {
            out += control;
        } else if (utf8) {
            out += text.substr(at, length);
        } else {
            appendUtf8(out, code);
        }
        at += length;
    }
    return out;
}

std::string printableLine(std::string_view text) {
    return printableText(text, "?");
}

}  // namespace tondel::platform
