// CGA colours to SGR parameters. The 256-colour entries are the nearest of xterm's colour
// cube (levels 0, 95, 135, 175, 215, 255) and grey ramp (8 + 10k) to the CGA's RGB values,
// so the colours do not depend on how the terminal's own sixteen are themed.
#include "platform/console/terminal/palette.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace tondel::platform {
namespace {

struct Rgb {
    int red, green, blue;
};

// The CGA palette, brown with its halved green.
constexpr std::array<Rgb, 16> kCga = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

constexpr std::array<int, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};

int nearestCubeStep(int value) {
    int best = 0;
    for (int i = 1; i < 6; ++i) {
        if (std::abs(kCubeLevels[i] - value) < std::abs(kCubeLevels[best] - value)) best = i;
    }
    return best;
}

int distance(Rgb a, Rgb b) {
    const int dr = a.red - b.red, dg = a.green - b.green, db = a.blue - b.blue;
    return dr * dr + dg * dg + db * db;
}

int nearestEntry(Rgb colour) {
    const int r = nearestCubeStep(colour.red), g = nearestCubeStep(colour.green),
              b = nearestCubeStep(colour.blue);
    const int cube = 16 + 36 * r + 6 * g + b;
    const Rgb cubeColour{kCubeLevels[r], kCubeLevels[g], kCubeLevels[b]};
    const int average = (colour.red + colour.green + colour.blue) / 3;
    const int step = std::clamp((average - 8 + 5) / 10, 0, 23);
    const int grey = 8 + 10 * step;
    return distance(colour, {grey, grey, grey}) < distance(colour, cubeColour) ? 232 + step : cube;
}

// ANSI colour numbers run red, green, blue from bit 0; the CGA's run blue, green, red.
int ansiColour(int cgaColour) {
    return ((cgaColour & 4) ? 1 : 0) | (cgaColour & 2) | ((cgaColour & 1) ? 4 : 0);
}

}  // namespace

ColourDepth colourDepthFor(std::string_view colorterm, std::string_view term) {
    if (colorterm == "truecolor" || colorterm == "24bit") return ColourDepth::Indexed256;
    if (term.find("256color") != std::string_view::npos ||
        term.find("-direct") != std::string_view::npos) {
        return ColourDepth::Indexed256;
    }
    return ColourDepth::Ansi16;
}

int paletteIndex(int cgaColour) {
    static const auto table = [] {
        std::array<int, 16> entries{};
        for (std::size_t i = 0; i < kCga.size(); ++i) entries[i] = nearestEntry(kCga[i]);
        return entries;
    }();
    return table[static_cast<std::size_t>(cgaColour & 15)];
}

std::string foregroundParameters(ColourDepth depth, int cgaColour) {
    if (depth == ColourDepth::Indexed256) return "38;5;" + std::to_string(paletteIndex(cgaColour));
    const int base = (cgaColour & 8) ? 90 : 30;
    return std::to_string(base + ansiColour(cgaColour & 7));
}

std::string backgroundParameters(ColourDepth depth, int cgaColour) {
    if (depth == ColourDepth::Indexed256) {
        return "48;5;" + std::to_string(paletteIndex(cgaColour & 7));
    }
    return std::to_string(40 + ansiColour(cgaColour & 7));
}

}  // namespace tondel::platform
