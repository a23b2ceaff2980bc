// Module LINEAIDE: a help text centred on the last screen row in one colour, with the
// words marked by "~" in a second colour.
#include <string>
#include <vector>

#include "frame/frame.h"
#include "platform/console/console.h"
#include "platform/console/cp437.h"
#include "platform/trace.h"

namespace tondel {
namespace {

constexpr int kLineWidth = 80;
constexpr std::string_view kDefaultColours = "W+/BG, GR+/BG";

struct Highlight {
    int column;
    std::string text;
};

// For each "~": a blank in its place, then the word after it up to and including the next
// blank (only the blank when no blank follows).
std::vector<Highlight> findHighlights(const std::string& line) {
    std::vector<Highlight> highlights;
    for (std::size_t at = line.find('~'); at != std::string::npos; at = line.find('~', at + 1)) {
        const std::size_t blank = line.find(' ', at + 1);
        std::string text = " ";
        if (blank != std::string::npos) text += line.substr(at + 1, blank - at);
        highlights.push_back(Highlight{static_cast<int>(at), std::move(text)});
    }
    return highlights;
}

}  // namespace

// The module's entry procedure; it has nothing to do.
void LINEAIDE() {
    PROC();
}

void LAIDE(std::string_view text, std::optional<std::string_view> colours) {
    PROC();
    const std::string_view pair = colours.value_or(kDefaultColours);
    const std::size_t comma = pair.find(',');
    // Without a comma the one colour serves the marked words too.
    const std::string_view lineColour = pair.substr(0, comma);
    const std::string_view markColour =
        comma == std::string_view::npos ? lineColour : pair.substr(comma + 1);

    const std::string line = PADC(cp437(text), kLineWidth);
    const std::vector<Highlight> highlights = findHighlights(line);
    const std::string kept = SETCOLOR(lineColour);
    OUTPOS(MAXROW(), 0);
    DEVOUT(line);
    if (!highlights.empty()) {
        SETCOLOR(markColour);
        for (const Highlight& h : highlights) {
            OUTPOS(MAXROW(), h.column);
            DEVOUT(h.text);
        }
    }
    SETCOLOR(kept);
}

}  // namespace tondel
