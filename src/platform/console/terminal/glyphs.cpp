// Glyph tables through iconv(3) and nl_langinfo(3); the look-alikes are our own choice, one
// ASCII character per cell so that the screen keeps its columns.
#include "platform/console/terminal/glyphs.h"

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstdint>

#include <iconv.h>
#include <langinfo.h>

#include "platform/console/cp437.h"

namespace tondel::platform {
namespace {

// ASCII look-alikes of 00h-1Fh, 7Fh and 80h-FFh; 20h-7Eh are themselves.
// clang-format off
constexpr std::string_view kLowLookAlikes =
    " oo***** oOo*+**><|!PS_|^v><L-^v";
constexpr std::string_view kHighLookAlikes =
    "CueaaaaceeeiiiAA" "EaAooouuyOUcLYPf" "aiounNao?--24!<>"
    "###|++++++|+++++" "++++-+++++++=+++" "+++++++++++#_[]-"
    "aBGpSsutFOOd8fen" "=+><()/~o..vn2# ";
// clang-format on

std::string lowerCase(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// The glyph in the character set, when iconv gives it as one byte.
std::string converted(iconv_t converter, std::string_view utf8) {
    std::string input(utf8);
    char out[8];
    char* in = input.data();
    std::size_t inLeft = input.size();
    char* outAt = out;
    std::size_t outLeft = sizeof out;
    ::iconv(converter, nullptr, nullptr, nullptr, nullptr);
    if (::iconv(converter, &in, &inLeft, &outAt, &outLeft) == static_cast<std::size_t>(-1)) {
        return {};
    }
    if (::iconv(converter, nullptr, nullptr, &outAt, &outLeft) == static_cast<std::size_t>(-1)) {
        return {};
    }
    const auto length = static_cast<std::size_t>(outAt - out);
    // More than one byte may be a character two columns wide, or a shift sequence.
    return length == 1 ? std::string(out, 1) : std::string();
}

}  // namespace

bool isUtf8(std::string_view codeset) {
    const std::string name = lowerCase(codeset);
    return name == "utf-8" || name == "utf8";
}

char asciiLookAlike(std::uint8_t cell) {
    if (cell < 0x20) return kLowLookAlikes[cell];
    if (cell == 0x7F) return '^';
    if (cell < 0x80) return static_cast<char>(cell);
    return kHighLookAlikes[cell - 0x80];
}

GlyphTable glyphTableFor(std::string_view codeset) {
    GlyphTable table;
    if (isUtf8(codeset)) {
        for (int cell = 0; cell < 256; ++cell) {
            table[static_cast<std::size_t>(cell)] = utf8Glyph(static_cast<std::uint8_t>(cell));
        }
        return table;
    }
    const std::string name(codeset);
    const iconv_t converter = ::iconv_open(name.c_str(), "UTF-8");
    for (int cell = 0; cell < 256; ++cell) {
        const auto byte = static_cast<std::uint8_t>(cell);
        std::string glyph;
        // ASCII is the same in every character set a terminal uses; the rest is converted.
        if (byte >= 0x80 && converter != reinterpret_cast<iconv_t>(-1)) {
            glyph = converted(converter, utf8Glyph(byte));
        }
        table[byte] = glyph.empty() ? std::string(1, asciiLookAlike(byte)) : glyph;
    }
    if (converter != reinterpret_cast<iconv_t>(-1)) ::iconv_close(converter);
    return table;
}

std::string localeCodeset() {
    // Only the character type is taken from the environment: numbers stay as C writes them.
    std::setlocale(LC_CTYPE, "");
    const char* codeset = ::nl_langinfo(CODESET);
    return codeset == nullptr ? std::string("ANSI_X3.4-1968") : std::string(codeset);
}

}  // namespace tondel::platform
