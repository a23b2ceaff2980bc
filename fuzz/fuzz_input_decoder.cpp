// Fuzz target: terminal input of any content, split into reads at any times, through the
// input decoder. Every event must be a key code the keyboard buffer can hold or a mouse
// report on the screen, and once input stops every pending sequence must settle.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/console/terminal/input_decoder.h"

namespace {

using tondel::platform::InputDecoder;
using tondel::platform::InputEvent;
using tondel::platform::ScreenArea;

void check(const std::vector<InputEvent>& events, const ScreenArea& area) {
    for (const InputEvent& event : events) {
        if (event.kind == InputEvent::Kind::Key) {
            if (event.code < 1 || event.code > 255) std::abort();
        } else if (event.row < 0 || event.row >= area.rows || event.column < 0 ||
                   event.column >= area.columns || event.buttons < 0 || event.buttons > 7) {
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte places the screen: at the top left, or centred in a larger terminal.
    const ScreenArea area = (data[0] & 1) != 0 ? ScreenArea{0, 0, 25, 80}
                                               : ScreenArea{data[0] % 7, data[0] % 41, 20, 80};
    InputDecoder decoder;
    decoder.setArea(area);
    std::int64_t now = 0;
    std::size_t at = 1;
    while (at < size) {
        // Each read: a byte that says how long it is and how much later it comes.
        const std::uint8_t header = data[at++];
        const std::size_t length = std::min<std::size_t>(1 + (header & 15), size - at);
        now += (header >> 4) * 7;
        const std::string_view bytes(reinterpret_cast<const char*>(data + at), length);
        at += length;
        check(decoder.feed(bytes, now), area);
        if (const auto due = decoder.deadline(); due && *due < now) std::abort();
    }
    check(decoder.expire(now + InputDecoder::kEscapeTimeoutMs), area);
    if (decoder.deadline()) std::abort();
    return 0;
}
