// The big digits: three-row glyphs of block characters for the track number and the time.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tondel {

struct DiscInfo;

// Twelve glyphs (digits 0-9, colon, dash) of three code page 437 rows each; glyph k draws
// code k - 1. Empty until INITVAR builds it.
using DigitGlyph = std::array<std::string, 3>;
using DigitFontTable = std::array<DigitGlyph, 12>;
DigitFontTable& DigitFont();
// The twelve glyphs as the display draws them.
DigitFontTable makeFont();

void DISPLAYDIG(int row, int column, int code);
void CLEARDIGIT();
void DISPLAYWAI();
void SHOWTRACK(int number, bool blink = false);
// The bar (▬) the sign cell shows before a time that counts down.
const std::string& countdownSign();
// The sign is code page 437 text for the sign cell; absent blanks the cell.
void SHOWTIME(const DiscInfo& time, std::optional<std::string_view> sign = std::nullopt);

}  // namespace tondel
