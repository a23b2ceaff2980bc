// CDDB answers: a status line "<code> <text>", then for the codes whose second digit is 1
// lines up to one holding "." alone. xmcd values escape \n, \t and \\ and may be split over
// several lines of the same keyword, which are joined.
#include "platform/lookup/cddb_answer.h"

#include <algorithm>
#include <charconv>
#include <tuple>
#include <vector>

namespace tondel::platform {
namespace {

// The lines are views into `text`, so the answer must outlive them. A final newline adds no empty
// line, and a last line without one still counts: "a\r\nb" gives "a" and "b".
std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> found;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        found.push_back(line);
        text = end == text.npos ? std::string_view{} : text.substr(end + 1);
    }
    return found;
}

// The status line's three-digit code; 0 when the line has none.
int codeOf(std::string_view line) {
    int code = 0;
    // The code must stand alone or be followed by a space, so "2000 x" has none.
    if (line.size() < 3 || (line.size() > 3 && line[3] != ' ')) return 0;
    const auto [end, error] = std::from_chars(line.data(), line.data() + 3, code);
    // from_chars stops at the first character that is no digit and still reports success, as with
    // "21x"; the end is compared to insist on all three.
    return error == std::errc{} && end == line.data() + 3 ? code : 0;
}

std::string why(std::string_view line) {
    switch (codeOf(line)) {
        case 202: return "gnudb knows no such disc";
        case 401: return "gnudb has no entry for the disc";
        case 402: return "gnudb has a server error";
        case 403: return "gnudb's entry for the disc is corrupt";
        case 409: return "gnudb refused the handshake";
        case 0: return "gnudb sent no CDDB answer";
        default: break;
    }
    // What the server said is shown to the user, so it is cut to 80 bytes and its control bytes
    // replaced, which keeps it on one line and free of terminal sequences.
    std::string said(line.substr(0, 80));
    for (char& byte : said) {
        if (static_cast<unsigned char>(byte) < 0x20 || byte == 0x7F) byte = '?';
    }
    return "gnudb answered " + said;
}

std::string unescaped(std::string_view value) {
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            text += value[i];
            continue;
        }
        const char next = value[++i];
        // Escaped newlines and tabs become spaces, so a title stays on one line; any other escaped
        // character stands for itself, which turns a double backslash into one. A lone backslash
        // at the very end was kept above.
        text += next == 'n' || next == 't' ? ' ' : next;
    }
    return text;
}

// "Artist / Title" split at the first " / "; without one, both are the whole text.
std::pair<std::string, std::string> artistAndTitle(const std::string& text) {
    // Only the first separator counts: "A / B / C" gives "A" and "B / C".
    const std::size_t slash = text.find(" / ");
    if (slash == text.npos) return {text, text};
    return {text.substr(0, slash), text.substr(slash + 3)};
}

bool isVarious(const std::string& artist) {
    return artist == "Various" || artist == "Various Artists";
}

// Not empty, at most `longest` characters, each of `allowed`.
bool allOf(std::string_view text, std::string_view allowed, std::size_t longest) {
    return !text.empty() && text.size() <= longest &&
           text.find_first_not_of(allowed) == std::string_view::npos;
}

}  // namespace

// The command holds the ID, the number of tracks, each track's offset and the whole seconds in
// offsets[0]. Tracks 1 and 2 at 150 and 15000 with 30000 in offsets[0] give
// "cddb+query+ID+2+150+15000+400". A disc without tracks or an empty ID gives an empty string.
std::string cddbQueryCommand(const DatabaseToc& toc, const std::string& freedbId) {
    if (toc.lastTrack < toc.firstTrack || freedbId.empty()) return "";
    std::string command =
        "cddb+query+" + freedbId + "+" + std::to_string(toc.lastTrack - toc.firstTrack + 1);
    for (int track = toc.firstTrack; track <= toc.lastTrack; ++track) {
        command += "+" + std::to_string(toc.offsets[static_cast<std::size_t>(track)]);
    }
    return command + "+" + std::to_string(toc.offsets[0] / 75);
}

CddbQueryAnswer parseCddbQuery(std::string_view answer) {
    const std::vector<std::string_view> all = lines(answer);
    if (all.empty()) return Failure{why("")};
    const int code = codeOf(all[0]);
    // "200 genre id title" names the entry itself; 210 and 211 list them on the lines after.
    std::string_view entry;
    if (code == 200) {
        // The start is capped because substr throws when it lies past the end: a bare "200" has
        // only three characters. Its entry is then empty and fails at the search for a space.
        entry = all[0].substr(std::min<std::size_t>(4, all[0].size()));
    } else if ((code == 210 || code == 211) && all.size() > 1 && all[1] != ".") {
        // Of several matches the first one listed is taken.
        entry = all[1];
    } else {
        // A list code with no entry after it is reported as no answer at all; its own status line
        // would read like a success.
        return Failure{why(code == 210 || code == 211 ? "" : all[0])};
    }
    const std::size_t genreEnd = entry.find(' ');
    if (genreEnd == entry.npos || genreEnd == 0) return Failure{why("")};
    const std::string_view rest = entry.substr(genreEnd + 1);
    // When nothing follows the ID, find gives npos and the whole rest is taken, so a missing title
    // does no harm.
    const std::string_view id = rest.substr(0, rest.find(' '));
    const std::string_view genre = entry.substr(0, genreEnd);
    // Both go into the read's address: a genre is a word of letters, an ID 8 hex digits.
    if (!allOf(genre, "abcdefghijklmnopqrstuvwxyz", 32) || !allOf(id, "0123456789abcdef", 8) ||
        id.size() != 8) {
        // allOf only sets an upper limit on the length, so the ID's exact eight digits are tested
        // separately. Capital letters are refused in both.
        return Failure{why("")};
    }
    return CddbMatch{std::string(genre), std::string(id)};
}

// Titles are gathered by keyword first and only turned into tracks once the closing "." was seen,
// so a partial transfer never passes for a full entry. Keywords other than DTITLE and TTITLE are
// ignored.
LookupAnswer parseCddbRead(std::string_view answer, int firstTrack) {
    const std::vector<std::string_view> all = lines(answer);
    if (all.empty() || codeOf(all[0]) != 210) return Failure{why(all.empty() ? "" : all[0])};
    std::string discTitle;
    std::vector<std::string> trackTitles;
    bool ended = false;
    for (std::size_t i = 1; i < all.size() && !ended; ++i) {
        const std::string_view line = all[i];
        ended = line == ".";
        const std::size_t equals = line.find('=');
        // The value starts after the first '=', so a title may contain more of them.
        if (ended || line.starts_with('#') || equals == line.npos) continue;
        const std::string_view key = line.substr(0, equals);
        const std::string value = unescaped(line.substr(equals + 1));
        if (key == "DTITLE") discTitle += value;
        if (!key.starts_with("TTITLE")) continue;
        unsigned number = 0;
        // The number follows the six letters of the keyword: "TTITLE12" gives 12. A bare "TTITLE"
        // or one with trailing letters is skipped by the next test.
        const auto [end, error] = std::from_chars(key.data() + 6, key.data() + key.size(), number);
        // Numbers count from 0, so 0 to 98 cover the 99 tracks a CD can have. The limit also
        // bounds how far a line from the server can grow the list.
        if (error != std::errc{} || end != key.data() + key.size() || number >= 99) continue;
        // Lines may come in any order; a number that is passed over keeps an empty title and still
        // yields a track below.
        if (trackTitles.size() <= number) trackTitles.resize(number + 1);
        trackTitles[number] += value;
    }
    if (!ended) return Failure{"gnudb's entry for the disc is cut short"};
    // Split only now that all DTITLE lines are joined, as the separator may itself be divided
    // between two of them.
    auto [performer, title] = artistAndTitle(discTitle);
    CachedTitles titles{title, performer, {}};
    for (std::size_t i = 0; i < trackTitles.size(); ++i) {
        // TTITLE0 belongs to the disc's first track, so with firstTrack 1 it becomes track 1. The
        // performer stays empty unless the track names its own.
        CachedTrackTitles track{firstTrack + static_cast<int>(i), trackTitles[i], ""};
        // On a disc by one artist " / " is part of the track's title. On a various-artists disc
        // "Band / Song" is split, while a title without the separator is left alone, since
        // artistAndTitle would make it the performer as well.
        if (isVarious(performer) && track.title.find(" / ") != std::string::npos) {
            std::tie(track.performer, track.title) = artistAndTitle(trackTitles[i]);
        }
        titles.tracks.push_back(std::move(track));
    }
    return titles;
}

}  // namespace tondel::platform
