// Paths handed to the drive's process, whose working folder is "/": a relative one given to
// this process is made absolute first, so that both see the same file.
#pragma once

#include "platform/internal.h"

#include <string>
#include <string_view>

namespace tondel::platform {

// The path from this process's working folder; an absolute or empty one as it is, and a
// relative one as it is too when the folder cannot be told.
std::string absolutePath(std::string_view path);

}  // namespace tondel::platform
