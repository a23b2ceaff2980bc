// How a command-line argument is shown inside a one-line error message: control bytes and
// bytes that are not UTF-8 text written as \xHH escapes, and a long argument shortened, so
// that a message can neither drive the terminal nor flood it.
#pragma once

#include "platform/internal.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace tondel::platform {

// Bytes of an argument shown before it is cut off with "...".
inline constexpr std::size_t kArgumentShown = 48;

std::string argumentText(std::string_view argument);

}  // namespace tondel::platform
