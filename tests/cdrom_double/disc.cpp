/*
 * Turns a layout string into a disc and answers which track holds a sector and where it ends.
 * parseDisc reads every field as a track, then takes the last one off the list as the lead-out.
 * The lookups rely on what it enforces: at least one track, and starts that strictly rise.
 */
#include "disc.h"

#include <cstdlib>

namespace cdrom_double {

// The last track that starts at or before lba wins: with starts 0, 4500 and 9000, sector 5000 is
// in track 2. A sector past the lead-out still gives the last track, so callers check that bound
// themselves.
int Disc::trackAt(int32_t lba) const {
    int found = 0;
    for (int n = 1; n <= lastTrack(); ++n) {
        if (track(n).start <= lba) found = n;
    }
    return found;
}

// The end is exclusive: it is the first sector of the next track, or the lead-out after the last
// one.
int32_t Disc::trackEnd(int number) const {
    return number < lastTrack() ? track(number + 1).start : leadout;
}

bool Disc::hasAudio() const {
    for (const Track& t : tracks) {
        if (!t.data) return true;
    }
    return false;
}

bool Disc::hasData() const {
    for (const Track& t : tracks) {
        if (t.data) return true;
    }
    return false;
}

namespace {

// One comma-separated field: digits, then an optional `d` or `p`.
bool parseField(const std::string& field, Track& out) {
    if (field.empty()) return false;
    std::string digits = field;
    out.data = digits.back() == 'd';
    out.preEmphasis = digits.back() == 'p';
    if (out.data || out.preEmphasis) digits.pop_back();
    // Seven digits keep the value well inside int32_t.
    if (digits.empty() || digits.size() > 7) return false;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
    }
    out.start = static_cast<int32_t>(std::strtol(digits.c_str(), nullptr, 10));
    return true;
}

}  // namespace

std::optional<Disc> parseDisc(const std::string& layout) {
    Disc disc;
    disc.layout = layout;
    size_t begin = 0;
    // Reaching size() itself matters: "0,4500," then yields an empty last field, and parseField
    // refuses it, as it does an empty layout.
    while (begin <= layout.size()) {
        size_t end = layout.find(',', begin);
        if (end == std::string::npos) end = layout.size();
        Track t;
        if (!parseField(layout.substr(begin, end - begin), t)) return std::nullopt;
        if (!disc.tracks.empty() && t.start <= disc.tracks.back().start) return std::nullopt;
        disc.tracks.push_back(t);
        begin = end + 1;
    }
    // The last field is the lead-out; a disc holds 1 to 99 tracks.
    if (disc.tracks.size() < 2 || disc.tracks.size() > 100 || disc.tracks.back().data ||
        disc.tracks.back().preEmphasis) {
        return std::nullopt;
    }
    disc.leadout = disc.tracks.back().start;
    disc.tracks.pop_back();
    return disc;
}

std::optional<Disc> parseDisc(const std::string& layout, const std::string& textPath) {
    std::optional<Disc> disc = parseDisc(layout);
    if (!disc || textPath.empty()) return disc;
    disc->text = loadDiscText(textPath);
    if (!disc->text) return std::nullopt;
    disc->layout += " " + textPath;  // another text is another disc
    return disc;
}

}  // namespace cdrom_double
