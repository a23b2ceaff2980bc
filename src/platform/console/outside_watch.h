// Descriptors outside the terminal that the console's waits watch too: one that becomes
// readable (a drive in its own process announcing a change) ends the wait as a nudge.
#pragma once

#include "platform/internal.h"

#include <string>
#include <vector>

namespace tondel::platform {

class OutsideSource {
  public:
    virtual ~OutsideSource() = default;
    // The descriptor to watch now; -1: nothing to watch for the moment.
    virtual int watchedDescriptor() = 0;
    // Reads what made it readable, so the next wait does not end for it again.
    virtual void drainWatched() = 0;
    // Keys the source pressed (a drive's transport buttons), to go into the keyboard
    // buffer as typed ones do; taken once.
    virtual std::string takeKeys() { return ""; }
};

// The sources are owned by their registrants; a source unwatched is never called again.
void watchFromOutside(OutsideSource* source);
void unwatchFromOutside(OutsideSource* source);
const std::vector<OutsideSource*>& outsideSources();

}  // namespace tondel::platform
