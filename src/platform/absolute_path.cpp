/*
 * Puts the working folder before a relative path as plain text, so ".." and links stay unresolved.
 */
#include "platform/absolute_path.h"

#include <unistd.h>

namespace tondel::platform {

std::string absolutePath(std::string_view path) {
    if (path.empty() || path.front() == '/') return std::string(path);
    char folder[4096];
    // A folder name too long for the buffer fails here too.
    if (::getcwd(folder, sizeof folder) == nullptr) return std::string(path);
    return std::string(folder) + "/" + std::string(path);
}

}  // namespace tondel::platform
