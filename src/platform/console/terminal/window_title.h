// The terminal window's title (xterm): OSC 2 sets it; CSI 22;0 t saves the title in force
// on the terminal's title stack and CSI 23;0 t gives it back. A terminal without the stack
// ignores both.
#pragma once

#include "platform/internal.h"

#include <string>
#include <string_view>

namespace tondel::platform {

inline constexpr std::string_view kPushTitle = "\x1b[22;0t";
inline constexpr std::string_view kPopTitle = "\x1b[23;0t";
inline constexpr std::size_t kTitleBytesMax = 200;

// Text a title may show: UTF-8 as it is (text that is not UTF-8 read as Latin-1), without
// control characters, cut to kTitleBytesMax bytes at a character's boundary.
std::string titleText(std::string_view text);
// The sequence that sets the title to titleText(text).
std::string titleSequence(std::string_view text);

}  // namespace tondel::platform
