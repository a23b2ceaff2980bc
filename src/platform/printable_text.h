// Text from outside (a sheet's titles, a file's name) made fit to reach a terminal: nothing
// in it may act as a control, start a control sequence or end one early.
#pragma once

#include "platform/internal.h"

#include <string>
#include <string_view>

namespace tondel::platform {

// The text as a terminal prints it: UTF-8 as it is (text that is not UTF-8 read as Latin-1),
// each control character (C0, DEL, C1, whether in UTF-8 or as a byte) replaced by
// `control`, or left out when that is empty.
std::string printableText(std::string_view text, std::string_view control = "");
// One line of a message naming something from outside: controls, line ends among them,
// shown as "?".
std::string printableLine(std::string_view text);

}  // namespace tondel::platform
