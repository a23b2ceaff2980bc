// What to tell a user whom the kernel refused a drive's device node.
#pragma once

#include "platform/internal.h"

#include <string>

#include <sys/types.h>

namespace tondel::platform {

// The advice for a node of this mode and group: join the group, where its bits let it read
// the node and it is a group of users rather than root's own; else ask for access.
std::string accessAdvice(mode_t mode, gid_t group);
// The same for the node at `path` as it stands.
std::string accessAdvice(const std::string& path);
// One line on why the node at `path` did not open with `error` (an errno), the same from
// every reader of the drive.
std::string openFailure(const std::string& path, int error);

}  // namespace tondel::platform
