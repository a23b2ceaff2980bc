// The record of procedures an exception unwound through.
#include "platform/trace.h"

namespace tondel {
namespace {
std::vector<std::string>& unwound() {
    static std::vector<std::string> names;
    return names;
}
}  // namespace

ProcedureFrame::~ProcedureFrame() {
    if (std::uncaught_exceptions() > exceptions_) {
        try {
            unwound().emplace_back(name_);
        } catch (...) {
            // Out of memory while reporting: the report just lacks this line.
        }
    }
}

std::vector<std::string> takeUnwound() {
    std::vector<std::string> names;
    names.swap(unwound());
    return names;
}

}  // namespace tondel
