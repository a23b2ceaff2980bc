// String services: centring and padding, replacement, numbers as text.
#include <cmath>
#include <cstdio>

#include "platform/console/console.h"

namespace tondel {

// Text longer than the width keeps its left part; a width of zero or less gives an empty string.
std::string PADC(std::string_view text, int width) {
    if (width <= 0) return {};
    const auto n = static_cast<std::size_t>(width);
    if (text.size() >= n) return std::string(text.substr(0, n));
    // An odd blank goes to the right: "abc" in 6 gets (6 - 3) / 2 = 1 blank before it, and the
    // resize adds 2 after. The return above keeps this unsigned subtraction from wrapping.
    const std::size_t left = (n - text.size()) / 2;
    std::string out(left, ' ');
    out += text;
    out.resize(n, ' ');
    return out;
}

std::string PADR(std::string_view text, int width) {
    if (width <= 0) return {};
    const auto n = static_cast<std::size_t>(width);
    std::string out(text.substr(0, std::min(text.size(), n)));
    out.resize(n, ' ');
    return out;
}

std::string STRTRAN(std::string_view text, std::string_view search, std::string_view replacement) {
    // An empty search would match at the same place forever, as from would never advance.
    if (search.empty()) return std::string(text);
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = text.find(search); at != std::string_view::npos;
         at = text.find(search, from)) {
        out += text.substr(from, at - from);
        out += replacement;
        // Resuming after the match in the source leaves inserted text unsearched: "aaa" with "aa"
        // to "b" gives "ba".
        from = at + search.size();
    }
    out += text.substr(from);
    return out;
}

std::string STR(double number, int width) {
    char buffer[64];
    // Rounding first sends halves away from zero, so 2.5 gives 3 where printf alone would normally
    // give 2.
    std::snprintf(buffer, sizeof buffer, "%*.0f", width, std::round(number));
    std::string text(buffer);
    // A number wider than the field shows as asterisks, as a fixed-width field must.
    if (width > 0 && text.size() > static_cast<std::size_t>(width)) {
        return std::string(static_cast<std::size_t>(width), '*');
    }
    return text;
}

}  // namespace tondel
