// Code page 437: the program's text is written in UTF-8 in the source and turned into
// one byte per screen cell here; the terminal front end turns cells back into UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tondel {

// UTF-8 text to code page 437 bytes; characters outside the code page become '?'.
std::string cp437(std::string_view utf8);

// One code page 437 byte as UTF-8 (the control codes 01h-1Fh show their glyphs).
std::string_view utf8Glyph(std::uint8_t cell);

}  // namespace tondel
