// libcdio writes its warnings to standard error, which would break the full-screen display.
// Whatever uses libcdio calls captureCdioLog() first: from then on every message libcdio
// (and its cdda and paranoia readers, through the same log) sends is kept here instead, the
// last few at hand for an error message or the drive's log.
#pragma once

#include "platform/internal.h"

#include <string>
#include <vector>

namespace tondel::platform {

// Installs the handler once; cheap to call again. Does nothing in a build without libcdio.
void captureCdioLog();

// The messages kept, oldest first (at most the last 32), each "warning: ..." or "error: ...".
std::vector<std::string> cdioLogMessages();
// The newest message, or "" when none came.
std::string lastCdioLogMessage();
// Forgets the messages kept, say before an operation whose own messages are wanted.
void clearCdioLog();

}  // namespace tondel::platform
