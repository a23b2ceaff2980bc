// The user's settings file, $XDG_CONFIG_HOME/tondel/tondel.conf: lines "name = value" named
// as the long options are, a flag written as "name" alone or "name = yes|no", "#" starting
// a comment. Both programs read it; the command line wins over it.
#pragma once

#include "platform/internal.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tondel::platform {

struct SettingLine {
    std::string name;
    std::optional<std::string> value;  // nullopt: the name stood alone
    int number = 0;                    // the line's number in the file, from 1
};

struct Settings {
    std::string path;  // empty: no settings file
    std::vector<SettingLine> lines;
    std::string error;  // one line naming the file (and the line), when it cannot be read
};

// Where the settings file is: $XDG_CONFIG_HOME/tondel/tondel.conf, or under ~/.config when
// that variable is unset, empty or not an absolute path. Empty when there is no home either.
std::string settingsPath(const char* configHome, const char* home);

// The lines of a settings file's text; error names path and line for a line that is not
// "name", "name = value" or a comment.
Settings parseSettings(std::string path, std::string_view text);

// Reads the file at path: a file that does not exist is no settings at all; one that
// cannot be read, or is no regular file, or is larger than a settings file can be, is an
// error.
Settings readSettings(const std::string& path);

// The user's settings, from the environment's place.
Settings userSettings();

}  // namespace tondel::platform
