// The bytes that show each code page 437 cell on a terminal, by the character set of the
// locale: UTF-8 as it is; any other set through iconv, with an ASCII look-alike for each
// glyph the set lacks (box lines as - | +, blocks as # and _, arrows as < > ^ v).
#pragma once

#include "platform/internal.h"

#include <array>
#include <string>
#include <string_view>

namespace tondel::platform {

using GlyphTable = std::array<std::string, 256>;

bool isUtf8(std::string_view codeset);
// The table for a character set named as nl_langinfo(CODESET) names it.
GlyphTable glyphTableFor(std::string_view codeset);
// The ASCII look-alike of one code page 437 character.
char asciiLookAlike(std::uint8_t cell);

// The character set of the user's locale (LC_ALL, LC_CTYPE, LANG), as nl_langinfo names it.
std::string localeCodeset();

}  // namespace tondel::platform
