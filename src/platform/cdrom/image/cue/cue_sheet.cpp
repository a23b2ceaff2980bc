// The CUE sheet's text read line by line into FILE, TRACK and INDEX entries with their
// metadata. A REM line is a remark whatever follows it, and commands we do not use
// (SONGWRITER, CDTEXTFILE, UPC_EAN and whatever else a ripper adds) are passed over
// unread, quotes and all, since every writer has its own.
#include <algorithm>
#include <cctype>

#include "platform/cdrom/image/cue/cue_sheet.h"

namespace tondel::platform {
namespace {

// An error at a line of the sheet (0: the sheet as a whole).
struct SheetError {
    int line = 0;
    std::string message;
};

// A word keeps its place in the line because some texts are taken from the raw line again. For a
// quoted word `text` is without the quotes while `end` lies past the closing one.
struct Word {
    std::string text;
    std::size_t end = 0;  // just past the word in its line
    bool quoted = false;
};

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// Gives line.size() when only blanks are left, which is still a valid start for substr.
std::size_t skipBlanks(std::string_view line, std::size_t at) {
    while (at < line.size() && isBlank(line[at])) ++at;
    return at;
}

std::string upper(std::string_view text) {
    std::string result(text);
    // toupper is undefined for negative values, which a plain char above 0x7F can be; hence the
    // cast to unsigned char.
    for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

// The next word from `at`: a "quoted" string (quotes dropped) or a run of non-blanks.
std::optional<Word> nextWord(std::string_view line, std::size_t at, int lineNumber) {
    at = skipBlanks(line, at);
    if (at >= line.size()) return std::nullopt;
    if (line[at] == '"') {
        // The next quote closes the string, as there is no escape for one inside. The line TITLE
        // ""Heroes"" thus gives three words: TITLE, an empty quoted one, and Heroes"" with its
        // quotes. restOfLine puts such a text right from the raw line.
        const std::size_t close = line.find('"', at + 1);
        if (close == std::string_view::npos) throw SheetError{lineNumber, "unterminated quote"};
        return Word{std::string(line.substr(at + 1, close - at - 1)), close + 1, true};
    }
    std::size_t end = at;
    while (end < line.size() && !isBlank(line[end])) ++end;
    return Word{std::string(line.substr(at, end - at)), end, false};
}

// Each word ends past where it began, even an empty quoted one, so the loop comes to the line's
// end. An unterminated quote throws out of here and fails the whole sheet.
std::vector<Word> words(std::string_view line, int lineNumber) {
    std::vector<Word> result;
    std::size_t at = 0;
    while (auto word = nextWord(line, at, lineNumber)) {
        at = word->end;
        result.push_back(std::move(*word));
    }
    return result;
}

// The rest of a line after its command: a quoted string, or the unquoted text as written.
// Rippers write a title with quotes of its own inside the outer ones (""Heroes""): text
// that opens and closes with a quote is what lies between them.
std::string restOfLine(std::string_view line, const std::vector<Word>& parts, int lineNumber) {
    if (parts.size() == 2 && parts[1].quoted) return parts[1].text;
    // A command with nothing after it gives an empty text, not an error.
    if (parts.size() < 2) return "";
    const std::size_t begin = skipBlanks(line, parts[0].end);
    std::string_view rest = line.substr(begin);
    while (!rest.empty() && isBlank(rest.back())) rest.remove_suffix(1);
    // Only the outer pair is dropped, so ""Heroes"" becomes "Heroes" with one pair left.
    if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') {
        return std::string(rest.substr(1, rest.size() - 2));
    }
    // Reached by mixed forms such as "A" B, where it is unclear which part is the text.
    if (rest.find('"') != std::string_view::npos) {
        throw SheetError{lineNumber, "a quoted text must stand alone on its line"};
    }
    return std::string(rest);
}

// Takes digits only, no sign or blank; "7" and "07" both give 7. The limit on digits also keeps
// the value from overflowing, so a caller that raises it has to stay within an int.
std::optional<int> smallNumber(std::string_view text, int digitsMax) {
    if (text.empty() || static_cast<int>(text.size()) > digitsMax) return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// "mm:ss:ff" in frames; minutes 0-99, seconds 0-59, frames 0-74.
std::int64_t cueTime(std::string_view text, int lineNumber) {
    const std::size_t first = text.find(':');
    const std::size_t second = first == std::string_view::npos ? first : text.find(':', first + 1);
    const auto bad = [&](const std::string& why) {
        return SheetError{lineNumber, "time " + std::string(text) + ": " + why};
    };
    if (second == std::string_view::npos) throw bad("not mm:ss:ff");
    const auto minute = smallNumber(text.substr(0, first), 2);
    const auto sec = smallNumber(text.substr(first + 1, second - first - 1), 2);
    // Everything after the second colon counts as the frames, so a fourth field as in 1:2:3:4
    // fails here, the colon being no digit.
    const auto frame = smallNumber(text.substr(second + 1), 2);
    if (!minute || !sec || !frame) throw bad("not mm:ss:ff");
    if (*sec >= 60) throw bad("the seconds run 00 to 59");
    if (*frame >= 75) throw bad("the frames run 00 to 74");
    // A second has 75 frames: 02:10:30 is (2 * 60 + 10) * 75 + 30 = 9780.
    return (*minute * 60 + *sec) * 75 + *frame;
}

// Keeps the slash at the end, so a file name can be appended as it is. A path without a slash
// gives an empty folder, and the name then stays relative.
std::string parentFolder(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// From a sheet discs/a.cue, a.bin becomes discs/a.bin; a name that starts with a slash is taken as
// it stands.
std::string besideSheet(const std::string& sheetName, const std::string& fileName) {
    if (!fileName.empty() && fileName.front() == '/') return fileName;
    return parentFolder(sheetName) + fileName;
}

// The sheet as it grows. The last entry of sheet.tracks is the open track, which INDEX, gap, flag
// and text lines add to, and the last entry of sheet.files is the one new indexes point into.
// `line` has to be set before each onLine(), since the errors thrown below carry it.
struct Parser {
    const std::string& sheetName;
    CueSheet sheet;
    int line = 0;

    // The pointer goes into the vector, so it holds only until the next track is pushed.
    CueTrack* track() { return sheet.tracks.empty() ? nullptr : &sheet.tracks.back(); }

    CueTrack& needTrack(std::string_view command) {
        if (track() == nullptr) throw SheetError{line, std::string(command) + " before any TRACK"};
        return *track();
    }

    void onFile(std::string_view text, const std::vector<Word>& parts) {
        // The command itself is the first word, so three is the least: FILE, name, type.
        if (parts.size() < 3) throw SheetError{line, "FILE needs a name and a type"};
        // Each FILE is held open while the disc is in; 99 tracks need no more than 99.
        if (sheet.files.size() >= static_cast<std::size_t>(kMaxFiles)) {
            throw SheetError{line, "more than 99 FILEs"};
        }
        const std::string type = upper(parts.back().text);
        CueFile file;
        if (type == "BINARY") {
            file.type = CueFileType::Binary;
        } else if (type == "MOTOROLA") {
            file.type = CueFileType::Motorola;
        } else if (type == "WAVE") {
            file.type = CueFileType::Wave;
        } else {
            throw SheetError{
                line, "FILE type " + parts.back().text + " is none of BINARY, MOTOROLA, WAVE"};
        }
        if (parts.size() == 3) {
            file.name = parts[1].text;
        } else {  // an unquoted name with blanks: everything up to the type
            const std::size_t begin = skipBlanks(text, parts[0].end);
            // For FILE My Disc.bin BINARY the last word but one is Disc.bin; the name runs from
            // after FILE to its end and keeps the blanks inside: My Disc.bin.
            const std::size_t end = parts[parts.size() - 2].end;
            // A quoted name with more words after it, as in FILE "a" b BINARY, is refused rather
            // than taken with its quotes.
            if (text.substr(begin, end - begin).find('"') != std::string_view::npos) {
                throw SheetError{line, "FILE needs a name and a type"};
            }
            file.name = std::string(text.substr(begin, end - begin));
        }
        if (file.name.empty()) throw SheetError{line, "FILE has an empty name"};
        file.path = besideSheet(sheetName, file.name);
        file.line = line;
        sheet.files.push_back(std::move(file));
    }

    void onTrack(const std::vector<Word>& parts) {
        if (sheet.files.empty()) throw SheetError{line, "TRACK before any FILE"};
        if (parts.size() != 3) throw SheetError{line, "TRACK needs a number and a mode"};
        if (sheet.tracks.size() >= static_cast<std::size_t>(kMaxTracks)) {
            throw SheetError{line, "more than 99 tracks"};
        }
        const auto number = smallNumber(parts[1].text, 2);
        if (!number || *number < 1) throw SheetError{line, "track number runs 01 to 99"};
        // The first track may have any number from 01 to 99, since a sheet can begin in mid-count;
        // from there on each is one more than the last, so 05 has to be followed by 06.
        if (track() != nullptr && *number != track()->number + 1) {
            throw SheetError{line, "TRACK " + parts[1].text + " does not follow track " +
                                       std::to_string(track()->number)};
        }
        // Has to come before the push below, because it checks whichever track is last.
        if (track() != nullptr) closeTrack();
        CueTrack next;
        next.number = *number;
        next.mode = trackMode(parts[2].text);
        next.line = line;
        sheet.tracks.push_back(std::move(next));
    }

    CueTrackMode trackMode(const std::string& text) const {
        const std::string mode = upper(text);
        if (mode == "AUDIO") return CueTrackMode::Audio;
        if (mode == "MODE1/2352") return CueTrackMode::Mode1_2352;
        if (mode == "MODE2/2352") return CueTrackMode::Mode2_2352;
        if (mode == "MODE1/2048") return CueTrackMode::Mode1_2048;
        throw SheetError{
            line, "TRACK mode " + text + " is none of AUDIO, MODE1/2352, MODE2/2352, MODE1/2048"};
    }

    void onIndex(const std::vector<Word>& parts) {
        CueTrack& current = needTrack("INDEX");
        if (parts.size() != 3) throw SheetError{line, "INDEX needs a number and a time"};
        const auto number = smallNumber(parts[1].text, 2);
        if (!number) throw SheetError{line, "index number runs 00 to 99"};
        // A track's indexes begin at 00 or 01 and go up by one. A first INDEX 02 is measured
        // against 01 and refused; after INDEX 01 only INDEX 02 will do.
        const int expected =
            current.indexes.empty() ? (*number == 0 ? 0 : 1) : current.indexes.back().number + 1;
        if (*number != expected) {
            throw SheetError{line, "INDEX " + parts[1].text + " out of order (expected " +
                                       (expected < 10 ? "0" : "") + std::to_string(expected) + ")"};
        }
        CueIndex index;
        index.number = *number;
        index.fileTime = cueTime(parts[2].text, line);
        // An index belongs to the FILE named last, not to the one its track began in: with a FILE
        // line between INDEX 00 and INDEX 01 the track lies in two files. onTrack() has made sure
        // there is at least one FILE, so this is not -1.
        index.file = static_cast<int>(sheet.files.size()) - 1;
        index.line = line;
        current.indexes.push_back(index);
    }

    // A second gap line of the same kind replaces the first. POSTGAP may stand before or after the
    // indexes, PREGAP only before them.
    void onGap(const std::vector<Word>& parts, bool before) {
        CueTrack& current = needTrack(before ? "PREGAP" : "POSTGAP");
        if (parts.size() != 2) throw SheetError{line, parts[0].text + " needs a time"};
        if (before && !current.indexes.empty()) {
            throw SheetError{line, "PREGAP after the track's INDEX"};
        }
        (before ? current.pregap : current.postgap) = cueTime(parts[1].text, line);
    }

    // Flags are only ever set, so several FLAGS lines in one track add up, and a bare FLAGS
    // changes nothing.
    void onFlags(const std::vector<Word>& parts) {
        CueTrack& current = needTrack("FLAGS");
        for (std::size_t i = 1; i < parts.size(); ++i) {
            const std::string flag = upper(parts[i].text);
            if (flag == "DCP") {
                current.flags.copyPermitted = true;
            } else if (flag == "4CH") {
                current.flags.fourChannel = true;
            } else if (flag == "PRE") {
                current.flags.preEmphasis = true;
            } else if (flag == "SCMS") {
                current.flags.serialCopy = true;
            } else {
                throw SheetError{line,
                                 "FLAGS " + parts[i].text + " is none of DCP, 4CH, PRE, SCMS"};
            }
        }
    }

    // Before the first TRACK a text describes the disc, after it the open track.
    void onText(std::string& disc, std::string& ofTrack, std::string text) {
        (track() == nullptr ? disc : ofTrack) = std::move(text);
    }

    // Needs a track to be there. onTrack() calls it when the next one begins and parseCueSheet()
    // at the end of the text, so the last track is checked as well.
    void closeTrack() {
        const CueTrack& done = *track();
        const bool hasStart = std::any_of(done.indexes.begin(), done.indexes.end(),
                                          [](const CueIndex& index) { return index.number == 1; });
        // Blames the track's own TRACK line; the line being read by now is a later one or the
        // last.
        if (!hasStart) throw SheetError{done.line, "TRACK " + trackName(done) + " has no INDEX 01"};
    }

    static std::string trackName(const CueTrack& t) {
        return (t.number < 10 ? "0" : "") + std::to_string(t.number);
    }

    // A line whose command we read: its words, quotes taken.
    void onCommand(const std::string& command, std::string_view text) {
        const std::vector<Word> parts = words(text, line);
        // Stands in for the track while there is none, so that onText() has something to refer to;
        // it then writes to the disc's text and leaves this alone. `current` must not be used
        // after onTrack(), whose push may move the tracks.
        CueTrack dummy;
        CueTrack& current = track() == nullptr ? dummy : *track();
        if (command == "FILE") {
            onFile(text, parts);
        } else if (command == "TRACK") {
            onTrack(parts);
        } else if (command == "INDEX") {
            onIndex(parts);
        } else if (command == "PREGAP" || command == "POSTGAP") {
            onGap(parts, command == "PREGAP");
        } else if (command == "FLAGS") {
            onFlags(parts);
        } else if (command == "ISRC") {
            needTrack("ISRC").isrc = restOfLine(text, parts, line);
        } else if (command == "CATALOG") {
            // The catalog number is the disc's, wherever in the sheet it stands.
            sheet.catalog = restOfLine(text, parts, line);
        } else if (command == "TITLE") {
            onText(sheet.title, current.title, restOfLine(text, parts, line));
        } else if (command == "PERFORMER") {
            onText(sheet.performer, current.performer, restOfLine(text, parts, line));
        }
    }

    void onLine(std::string_view text) {
        const std::size_t begin = skipBlanks(text, 0);
        std::size_t end = begin;
        while (end < text.size() && !isBlank(text[end])) ++end;
        if (begin == end) return;
        const std::string command = upper(text.substr(begin, end - begin));
        // Taken before the line is split into words, so that a lone quote in a remark is no error.
        if (command == "REM") {
            (track() == nullptr ? sheet.remarks : track()->remarks).push_back(remark(text, end));
        } else if (isReadCommand(command)) {
            onCommand(command, text);
        }
    }

    // Has to agree with the branches of onCommand(): a command missing here is passed over without
    // a word, and one listed here without a branch there is split, and can fail on its quotes, but
    // has no effect.
    static bool isReadCommand(const std::string& command) {
        static constexpr std::string_view kRead[] = {"FILE",    "TRACK",    "INDEX", "PREGAP",
                                                     "POSTGAP", "FLAGS",    "ISRC",  "CATALOG",
                                                     "TITLE",   "PERFORMER"};
        return std::find(std::begin(kRead), std::end(kRead), command) != std::end(kRead);
    }

    // A REM line's text as written, blanks around it dropped.
    static std::string remark(std::string_view text, std::size_t afterRem) {
        // A bare REM gives an empty remark, which is kept like the others.
        std::string_view rest = text.substr(skipBlanks(text, afterRem));
        while (!rest.empty() && isBlank(rest.back())) rest.remove_suffix(1);
        return std::string(rest);
    }
};

constexpr std::string_view kCrLf = "\r\n";

// The line at the front of `text`, taken off it: lines end in LF, CRLF or a CR alone, as
// the sheet's writer had it.
std::string_view nextLine(std::string_view& text) {
    // Without a line end the search gives npos, which min() turns into the rest of the text.
    const std::size_t end = std::min(text.find_first_of(kCrLf), text.size());
    const std::string_view line = text.substr(0, end);
    // CR and LF together are one line end. Taken singly they would add an empty line after each,
    // and the line numbers in errors would run at twice the pace.
    const bool crlf = text.substr(end, 2) == kCrLf;
    // The last line may have no end to take off, so the count is held to what is there;
    // remove_prefix must not go past the text.
    text.remove_prefix(std::min(text.size(), end + (crlf ? 2 : 1)));
    return line;
}

// The text without a UTF-8 byte-order mark.
std::string_view withoutMark(std::string_view text) {
    // Left in place, the mark would become part of the first word, and that command would be
    // passed over as unknown.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    return text;
}

}  // namespace

std::string cueError(const std::string& sheetName, int line, const std::string& message) {
    std::string text =
        sheetName + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + message;
    // Names come from the sheet: no control character of theirs reaches the terminal.
    for (char& c : text) {
        // Without the cast, bytes from 0x80 on would be negative where char is signed and be
        // replaced too, which would spoil UTF-8 names.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
    return text;
}

// The bytes one sector takes up in the file, by which the layout turns times into byte offsets.
// MODE1/2048 holds the user data alone, the other modes the whole raw sector of 2352 bytes.
std::uint32_t cueSectorBytes(CueTrackMode mode) {
    return mode == CueTrackMode::Mode1_2048 ? 2048 : 2352;
}

// Reads the text only and touches none of the files it names. Index times are still relative to
// their files; layOutCueSheet() gives them their place on the disc.
CueResult parseCueSheet(std::string_view text, const std::string& sheetName) {
    Parser parser{sheetName, {}, 0};
    try {
        text = withoutMark(text);
        while (!text.empty()) {
            ++parser.line;
            parser.onLine(nextLine(text));
        }
        // Has to come before closeTrack(), which dereferences the last track.
        if (parser.track() == nullptr) throw SheetError{0, "the sheet has no TRACK"};
        parser.closeTrack();
    } catch (const SheetError& error) {
        return Failure{cueError(sheetName, error.line, error.message)};
    }
    // A member is not moved on return by itself; without std::move the whole sheet would be
    // copied.
    return std::move(parser.sheet);
}

// The lookup is used only once the whole text has parsed, so a sheet with a syntax error fails
// before a file is looked for.
CueResult readCueSheet(std::string_view text, const std::string& sheetName,
                       const CueFileLookup& lookup) {
    CueResult parsed = parseCueSheet(text, sheetName);
    if (!parsed) return parsed;
    return layOutCueSheet(*std::move(parsed), sheetName, lookup);
}

}  // namespace tondel::platform
