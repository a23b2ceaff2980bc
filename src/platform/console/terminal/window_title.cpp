// Title text made safe: a sheet's text is the image maker's, so nothing in it may end the
// sequence early or act as a control (printable text, printable_text.h).
#include "platform/console/terminal/window_title.h"

#include "platform/printable_text.h"

namespace tondel::platform {

std::string titleText(std::string_view text) {
    std::string out = printableText(text);
    if (out.size() <= kTitleBytesMax) return out;
    // Cut at a character's boundary: printable text is UTF-8.
    std::size_t cut = kTitleBytesMax;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    out.resize(cut);
    return out;
}

std::string titleSequence(std::string_view text) {
    return "\x1b]2;" + titleText(text) + "\x1b\\";
}

}  // namespace tondel::platform
