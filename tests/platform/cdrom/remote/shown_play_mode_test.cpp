// The play mode read back from the player's screen for the media controls: each label of the
// Status box's mode line, and cells that show no mode (a window over them, a short screen).
#include <gtest/gtest.h>

#include <string>

#include "platform/cdrom/remote/shown_play_mode.h"

namespace {

using namespace tondel::platform;

Screen withText(int row, int column, const std::string& text, int rows = 25) {
    Screen screen(rows);
    for (std::size_t i = 0; i < text.size(); ++i) {
        screen.put(row, column + static_cast<int>(i),
                   Cell{static_cast<std::uint8_t>(text[i]), 0x07});
    }
    return screen;
}

TEST(ShownPlayMode, TheModeLineIsRead) {
    struct Case {
        std::string text;
        std::optional<ShownPlayMode> mode;
    };
    const Case cases[] = {
        {"  Normal  ", ShownPlayMode::Other},
        {" AutoPlay ", ShownPlayMode::Other},
        {"   Scan   ", ShownPlayMode::Other},
        {" Shuffle  ", ShownPlayMode::Shuffle},
        {"  Repeat  ", ShownPlayMode::Repeat},
        {"  Repeat X", std::nullopt},
        {"\xCD\xCD\xCD\xCD\xCD\xCD", std::nullopt},  // a window's frame over it
        {"          ", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(shownPlayMode(withText(6, 51, c.text)), c.mode);
    }
    // Elsewhere on the screen the label is no mode.
    EXPECT_EQ(shownPlayMode(withText(7, 51, "  Repeat  ")), std::nullopt);
    EXPECT_EQ(shownPlayMode(Screen(5)), std::nullopt);
}

}  // namespace
