// The internal-error report written to standard error before the program ends with status 1.
#include "platform/error_report.h"

namespace tondel::platform {

std::string internalErrorReport(std::string_view what, const std::vector<std::string>& procedures) {
    std::string report = "Error: ";
    // The description is one line, whatever the failing operation put in it.
    for (char c : what) report.push_back(c == '\n' || c == '\r' ? ' ' : c);
    report += '\n';
    for (const std::string& name : procedures) report += "Called from " + name + '\n';
    return report;
}

}  // namespace tondel::platform
