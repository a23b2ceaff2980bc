// Input events as short text for the terminal tests: "K5" for a key, "M5,10:1" for a mouse
// report at row 5, column 10 with the left button held; separated by blanks.
#pragma once

#include <string>
#include <vector>

#include "platform/console/front_end.h"

namespace tondel::testing {

inline std::string describeEvents(const std::vector<platform::InputEvent>& events) {
    std::string text;
    for (const platform::InputEvent& e : events) {
        if (!text.empty()) text += ' ';
        if (e.kind == platform::InputEvent::Kind::Key) {
            text += 'K';
            text += std::to_string(e.code);
        } else {
            text += 'M';
            text += std::to_string(e.row);
            text += ',';
            text += std::to_string(e.column);
            text += ':';
            text += std::to_string(e.buttons);
        }
    }
    return text;
}

}  // namespace tondel::testing
