// The list of outside sources the console's waits watch.
#include "platform/console/outside_watch.h"

#include <algorithm>

namespace tondel::platform {
namespace {

std::vector<OutsideSource*>& sources() {
    static std::vector<OutsideSource*> list;
    return list;
}

}  // namespace

void watchFromOutside(OutsideSource* source) {
    if (std::find(sources().begin(), sources().end(), source) == sources().end()) {
        sources().push_back(source);
    }
}

void unwatchFromOutside(OutsideSource* source) {
    std::erase(sources(), source);
}

const std::vector<OutsideSource*>& outsideSources() {
    return sources();
}

}  // namespace tondel::platform
