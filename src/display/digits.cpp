// The big digits: glyphs three rows high of code page 437 block characters, drawn as the
// track number, the time, the dimmed picture of an unlit display and the waiting picture.
#include "display/digits.h"

#include <utility>

#include "cd/cd.h"
#include "platform/console/console.h"
#include "platform/console/cp437.h"
#include "platform/trace.h"

namespace tondel {
namespace {

constexpr int kDigitRow = 5;
constexpr int kSignRow = 6;
constexpr int kSignColumn = 28;
constexpr int kTrackTens = 18;
constexpr int kTrackUnits = 22;
constexpr int kMinutesTens = 30;
constexpr int kColonColumn = 37;
constexpr int kSecondsTens = 40;
constexpr int kEight = 8;
constexpr int kColon = 10;
constexpr int kDash = 11;
constexpr int kTimeDigitColumns[] = {30, 34, 40, 44};

constexpr const char* kSteady = "G+/N";
constexpr const char* kBlinking = "G+*/N";
constexpr const char* kDimmed = "N+/N";

// The two glyph codes of a number; a number no two digits can show is drawn as dashes.
std::pair<int, int> digitCodes(int number) {
    if (number < 0 || number > 99) return {kDash, kDash};
    return {number / 10, number % 10};
}

void drawNumber(int column, int number) {
    const auto [tens, units] = digitCodes(number);
    DISPLAYDIG(kDigitRow, column, tens);
    DISPLAYDIG(kDigitRow, column + 4, units);
}

void writeSign(std::string_view sign) {
    OUTPOS(kSignRow, kSignColumn);
    DEVOUT(sign);
}

}  // namespace

const std::string& countdownSign() {
    static const std::string glyph = cp437("▬");
    return glyph;
}

DigitFontTable& DigitFont() {
    static DigitFontTable font;
    return font;
}

DigitFontTable makeFont() {
    // clang-format off
    const char* const rows[12][3] = {
        {"▄▄▄", "█ █", "█▄█"},  // 0
        {"  ▄", "  █", "  █"},  // 1
        {"▄▄▄", "▄▄█", "█▄▄"},  // 2
        {"▄▄▄", "▄▄█", "▄▄█"},  // 3
        {"▄ ▄", "█▄█", "  █"},  // 4
        {"▄▄▄", "█▄▄", "▄▄█"},  // 5
        {"▄▄▄", "█▄▄", "█▄█"},  // 6
        {"▄▄▄", "  █", "  █"},  // 7
        {"▄▄▄", "█▄█", "█▄█"},  // 8
        {"▄▄▄", "█▄█", "▄▄█"},  // 9
        {"",    " ▀ ", " ▀ "},  // colon: its top row is left as it is
        {"   ", "▄▄▄", "   "},  // dash
    };
    // clang-format on
    DigitFontTable font;
    for (std::size_t glyph = 0; glyph < font.size(); ++glyph) {
        for (std::size_t row = 0; row < 3; ++row) font[glyph][row] = cp437(rows[glyph][row]);
    }
    return font;
}

void DISPLAYDIG(int row, int column, int code) {
    PROC();
    // There is no glyph outside 0..11; such a code shows as a dash.
    const int glyph = code >= 0 && code <= kDash ? code : kDash;
    const DigitGlyph& rows = DigitFont()[static_cast<std::size_t>(glyph)];
    for (int i = 0; i < 3; ++i) {
        OUTPOS(row + i, column);
        DEVOUT(rows[static_cast<std::size_t>(i)]);
    }
}

void CLEARDIGIT() {
    PROC();
    const std::string colour = SETCOLOR(kDimmed);
    for (int column : {kTrackTens, kTrackUnits, kMinutesTens, kMinutesTens + 4}) {
        DISPLAYDIG(kDigitRow, column, kEight);
    }
    DISPLAYDIG(kDigitRow, kColonColumn, kColon);
    for (int column : {kSecondsTens, kSecondsTens + 4}) DISPLAYDIG(kDigitRow, column, kEight);
    writeSign(countdownSign());
    SETCOLOR(colour);
}

void DISPLAYWAI() {
    PROC();
    const std::string colour = SETCOLOR(kBlinking);
    for (int column : {kTrackTens, kTrackUnits}) DISPLAYDIG(kDigitRow, column, kDash);
    for (int column : kTimeDigitColumns) DISPLAYDIG(kDigitRow, column, kDash);
    SETCOLOR(kSteady);
    DISPLAYDIG(kDigitRow, kColonColumn, kColon);
    writeSign(" ");
    SETCOLOR(colour);
}

void SHOWTRACK(int number, bool blink) {
    PROC();
    const std::string colour = SETCOLOR(blink ? kBlinking : kSteady);
    drawNumber(kTrackTens, number);
    SETCOLOR(colour);
}

void SHOWTIME(const DiscInfo& time, std::optional<std::string_view> sign) {
    PROC();
    const std::string colour = SETCOLOR(kSteady);
    drawNumber(kMinutesTens, time.minutes);
    drawNumber(kSecondsTens, time.seconds);
    writeSign(sign.value_or(" "));
    SETCOLOR(colour);
}

}  // namespace tondel
