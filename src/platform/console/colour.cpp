// Colour strings to attribute bytes and back. Letters N, B, G, R, W combine (BG cyan,
// GR brown, RB magenta); "+" brightens the foreground, "*" makes it blink.
#include "platform/console/colour.h"

#include <array>
#include <cctype>
#include <mutex>
#include <string>
#include <unordered_map>

namespace tondel::platform {
namespace {

// Converts colour strings to attribute bytes and back. Parsing drops blanks, ignores case, stops
// at the first comma and ORs the letters' bits into a foreground and a background; results go into
// a cache that callers share under a mutex. The way back indexes a table of 256 names built on
// first use and kept for the rest of the program, so the views handed out do not dangle.
int colourBits(std::string_view letters) {
    int bits = 0;
    for (char c : letters) {
        switch (c) {
            case 'B': bits |= 1; break;
            case 'G': bits |= 2; break;
            case 'R': bits |= 4; break;
            case 'W': bits |= 7; break;
            default: break;
        }
    }
    return bits;
}

std::uint8_t parse(std::string_view colours) {
    std::string pair;
    for (char c : colours) {
        if (c == ',') break;
        if (c != ' ' && c != '\t')
            pair.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    const auto slash = pair.find('/');
    // Without a slash, substr(0, npos) takes the whole string as foreground and the background
    // stays 0, black.
    const std::string_view fore = std::string_view(pair).substr(0, slash);
    const std::string_view back =
        slash == std::string::npos ? std::string_view() : std::string_view(pair).substr(slash + 1);
    // For "GR+/W", G and R give 2 | 4 = 6, W gives 7 << 4 = 0x70, and the plus adds 0x08: 0x7E. A
    // plus or star after the slash has no effect.
    int attribute = colourBits(fore) | (colourBits(back) << 4);
    if (fore.find('+') != std::string_view::npos) attribute |= 0x08;
    if (fore.find('*') != std::string_view::npos) attribute |= 0x80;
    return static_cast<std::uint8_t>(attribute);
}

const std::array<std::string, 256>& names() {
    static const auto table = [] {
        static constexpr std::array<const char*, 8> kBase = {"N", "B",  "G",  "BG",
                                                             "R", "RB", "GR", "W"};
        std::array<std::string, 256> all;
        for (int a = 0; a < 256; ++a) {
            std::string name = kBase[a & 7];
            if (a & 0x08) name += '+';
            if (a & 0x80) name += '*';
            name += '/';
            // The mask keeps the blink bit out of the index: 0xF0 >> 4 is 15, and & 7 leaves 7,
            // "W".
            name += kBase[(a >> 4) & 7];
            all[a] = name;
        }
        return all;
    }();
    return table;
}

}  // namespace

std::uint8_t colourAttribute(std::string_view colours) {
    static std::unordered_map<std::string, std::uint8_t> cache;
    static std::mutex guard;
    // Held across lookup and insertion, since another thread's emplace could rehash the map during
    // a find.
    std::lock_guard lock(guard);
    const std::string key(colours);
    const auto found = cache.find(key);
    if (found != cache.end()) return found->second;
    const std::uint8_t attribute = parse(colours);
    // The cap bounds memory; once full, new strings are parsed on every call. Keys are the raw
    // text, so "n/w" and "N/W" take two entries.
    if (cache.size() < 4096) cache.emplace(key, attribute);
    return attribute;
}

std::string_view attributeName(std::uint8_t attribute) {
    return names()[attribute];
}

}  // namespace tondel::platform
