// The play mode's label read from the Status box's second line.
#include "platform/cdrom/remote/shown_play_mode.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>

namespace tondel::platform {
namespace {

constexpr int kModeRow = 6;
constexpr int kModeColumn = 51;
constexpr int kModeWidth = 10;

}  // namespace

std::optional<ShownPlayMode> shownPlayMode(const Screen& screen) {
    // The last cell read is column 51 + 10 - 1 = 60; the others lie to its left, so this one test
    // covers them before any is read.
    if (!screen.contains(kModeRow, kModeColumn + kModeWidth - 1)) return std::nullopt;
    std::string text;
    for (int column = kModeColumn; column < kModeColumn + kModeWidth; ++column) {
        const char character = static_cast<char>(screen.at(kModeRow, column).character);
        // Blanks are dropped wherever they stand, so a label's padding does not matter.
        if (character != ' ') text += character;
    }
    using M = ShownPlayMode;
    // Labels that mean Other are listed too, to tell a shown mode from cells with no label, which
    // give nullopt.
    constexpr std::array<std::pair<std::string_view, M>, 5> labels{{{"Normal", M::Other},
                                                                    {"AutoPlay", M::Other},
                                                                    {"Scan", M::Other},
                                                                    {"Shuffle", M::Shuffle},
                                                                    {"Repeat", M::Repeat}}};
    for (const auto& [label, mode] : labels) {
        // The whole text must match: one stray character left by a window makes it fit no label.
        if (text == label) return mode;
    }
    return std::nullopt;
}

}  // namespace tondel::platform
