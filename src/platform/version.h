// The --version line: the program's version and the optional parts this build has in it.
#pragma once

#include "platform/internal.h"

#include <string>
#include <string_view>

namespace tondel::platform {

// "PROGRAM VERSION (sound: pulse alsa file none; images: cue nrg iso bin)", naming only the
// sound back ends built in and the image kinds read; no newline.
std::string versionLine(std::string_view program, std::string_view version);

}  // namespace tondel::platform
