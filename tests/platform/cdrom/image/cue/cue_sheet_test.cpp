// The CUE sheet reader: a table of sheets, each with the TOC the program reads from the
// virtual drive holding it (track starts, lead-out, audio or data, the index-0 pauses);
// the sheet syntax it accepts; the text it keeps; a table of bad sheets with their errors.
#include <gtest/gtest.h>

#include <map>

#include "cd/cd.h"
#include "platform/cdrom/image/cue/cue_sheet.h"
#include "platform/cdrom/virtual/virtual_drive.h"
#include "player/player.h"
#include "support/cd_program_toc.h"
#include "support/result_check.h"

namespace tondel {
namespace {

using platform::CueFileExtent;
using platform::CueFileProbe;
using platform::CueFileType;
using platform::CueSheet;
using testing::expectToc;
using testing::failureOf;
using testing::msf;
using testing::programToc;
using testing::Toc;

// Bytes in a raw sector, audio or MODE1/2352. A MODE1/2048 file holds 2048 bytes for each sector
// instead, so sizes of such files are written out by hand below and not made from this.
constexpr std::uint64_t kSector = 2352;

// Bytes of raw sectors for a running time: minutes(7) is 7 * 60 * 75 = 31,500 sectors. Adding a
// few bytes makes a part sector: minutes(0, 50) + 100 is 3750 sectors and a bit, which the reader
// counts as 3751.
std::uint64_t minutes(int m, int s = 0, int f = 0) {
    return static_cast<std::uint64_t>((m * 60 + s) * 75 + f) * kSector;
}

// Files by the path the reader asks for: their extents, or the error the lookup gives.
struct FakeFiles {
    std::map<std::string, CueFileExtent> extents;
    // Paths in the order they were asked for, noted before the search, so a failed lookup is
    // recorded too. A test can check from it both how a name was parsed and how often it was
    // looked up.
    std::vector<std::string> asked;

    // The returned function holds a pointer to this object, so the FakeFiles must stay alive and
    // in place while the sheet is read. The tests keep it in a local variable declared before the
    // read.
    platform::CueFileLookup lookup() {
        return [this](const std::string& path, CueFileType) {
            asked.push_back(path);
            const auto found = extents.find(path);
            // This text comes back behind the sheet's name and the line of the FILE command, as in
            // \"a.cue:1: b.bin: no such file\" in the table of bad sheets. Changing the wording
            // here changes what that table must expect.
            if (found == extents.end())
                return CueFileProbe(platform::Failure{path + ": no such file"});
            return CueFileProbe(found->second);
        };
    }
};

// Takes the files by reference, not by value, so that the caller can look at `asked` afterwards.
platform::CueResult read(const std::string& text, const std::string& name, FakeFiles& files) {
    return platform::readCueSheet(text, name, files.lookup());
}

// One sheet and the table of contents it must give. In the sheet of three FILEs, the first lasts
// 01:40:00, so the second begins at disc time 01:42:00. That one takes 00:50:01 with its part
// sector counted whole, which puts track 3 at 02:32:01; 30 seconds more give the lead-out,
// 03:02:01.
struct SheetCase {
    const char* what;
    // The sheet's own path matters, because FILE names are taken relative to its directory:
    // \"1.bin\" in \"dir/three.cue\" is asked for as \"dir/1.bin\", and the keys in `files` are
    // written that way.
    std::string name;
    std::string text;
    std::map<std::string, CueFileExtent> files;
    Toc expected;
};

// clang-format off
const SheetCase kSheets[] = {
    {"one FILE with INDEX 00 pregaps", "album.cue",
     "FILE \"album.bin\" BINARY\n"
     "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
     "  TRACK 02 AUDIO\n    INDEX 00 03:00:00\n    INDEX 01 03:02:10\n"
     "  TRACK 03 AUDIO\n    INDEX 00 05:10:00\n    INDEX 01 05:13:00\n",
     {{"album.bin", {0, minutes(7)}}},
     {1, 3, msf(7, 2, 0), {{msf(0, 2, 0), false, msf(0, 2, 0)},
                           {msf(3, 4, 10), false, msf(3, 2, 0)},
                           {msf(5, 15, 0), false, msf(5, 12, 0)}}}},
    {"three FILEs, one per track; a part sector counts whole", "dir/three.cue",
     "FILE \"1.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
     "FILE \"2.bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 00 00:00:00\n    INDEX 01 00:01:00\n"
     "FILE \"3.bin\" BINARY\n  TRACK 03 AUDIO\n    INDEX 01 00:00:00\n",
     {{"dir/1.bin", {0, minutes(1, 40)}}, {"dir/2.bin", {0, minutes(0, 50) + 100}},
      {"dir/3.bin", {0, minutes(0, 30)}}},
     {1, 3, msf(3, 2, 1), {{msf(0, 2, 0), false, msf(0, 2, 0)},
                           {msf(1, 43, 0), false, msf(1, 42, 0)},
                           {msf(2, 32, 1), false, msf(2, 32, 1)}}}},
    {"PREGAP and POSTGAP are silence the file does not hold", "gaps.cue",
     "FILE gaps.bin BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
     "  TRACK 02 AUDIO\n    PREGAP 00:02:00\n    INDEX 01 01:00:00\n    POSTGAP 00:01:00\n"
     "  TRACK 03 AUDIO\n    PREGAP 00:03:00\n    INDEX 01 02:00:00\n",
     {{"gaps.bin", {0, minutes(3)}}},
     {1, 3, msf(3, 8, 0), {{msf(0, 2, 0), false, msf(0, 2, 0)},
                           {msf(1, 4, 0), false, msf(1, 2, 0)},
                           {msf(2, 8, 0), false, msf(2, 5, 0)}}}},
    {"a data track then audio in one BIN", "game.cue",
     "FILE \"game.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
     "  TRACK 02 AUDIO\n    INDEX 00 10:00:00\n    INDEX 01 10:02:00\n"
     "  TRACK 03 AUDIO\n    INDEX 01 12:00:00\n",
     {{"game.bin", {0, minutes(14)}}},
     {1, 3, msf(14, 2, 0), {{msf(0, 2, 0), true, msf(0, 2, 0)},
                            {msf(10, 4, 0), false, msf(10, 2, 0)},
                            {msf(12, 2, 0), false, msf(12, 2, 0)}}}},
    {"a 2048-byte data file before an audio file", "mixed.cue",
     "FILE \"data.iso\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n"
     "FILE \"audio.bin\" BINARY\n  TRACK 02 AUDIO\n    PREGAP 00:02:00\n    INDEX 01 00:00:00\n",
     {{"data.iso", {0, 45000 * 2048}}, {"audio.bin", {0, minutes(1)}}},
     {1, 2, msf(11, 4, 0), {{msf(0, 2, 0), true, msf(0, 2, 0)},
                            {msf(10, 4, 0), false, msf(10, 2, 0)}}}},
    {"MOTOROLA samples lay out as BINARY ones", "motorola.cue",
     "FILE \"big.bin\" MOTOROLA\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
     "  TRACK 02 AUDIO\n    INDEX 01 00:30:00\n",
     {{"big.bin", {0, minutes(1)}}},
     {1, 2, msf(1, 2, 0), {{msf(0, 2, 0), false, msf(0, 2, 0)},
                           {msf(0, 32, 0), false, msf(0, 32, 0)}}}},
    {"WAVE files, track 2's INDEX 00 at the end of the first", "wave.cue",
     "FILE \"01 Intro.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
     "  TRACK 02 AUDIO\n    INDEX 00 02:58:00\n"
     "FILE \"02 Song.wav\" WAVE\n    INDEX 01 00:00:00\n",
     {{"01 Intro.wav", {44, minutes(3)}}, {"02 Song.wav", {68, minutes(1)}}},
     {1, 2, msf(4, 2, 0), {{msf(0, 2, 0), false, msf(0, 2, 0)},
                           {msf(3, 2, 0), false, msf(3, 0, 0)}}}},
    {"INDEX 02 within tracks: a track still starts at its INDEX 01", "index2.cue",
     "FILE \"index2.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n    INDEX 02 01:00:00\n"
     "  TRACK 02 AUDIO\n    INDEX 00 02:00:00\n    INDEX 01 02:02:00\n    INDEX 02 02:30:00\n"
     "    INDEX 03 02:40:00\n",
     {{"index2.bin", {0, minutes(3)}}},
     {1, 2, msf(3, 2, 0), {{msf(0, 2, 0), false, msf(0, 2, 0)},
                           {msf(2, 4, 0), false, msf(2, 2, 0)}}}},
    {"a sheet named unlike its BIN, tracks numbered from 3", "images/other.cue",
     "FILE \"one.bin\" BINARY\n  TRACK 03 AUDIO\n    INDEX 01 00:00:00\n"
     "  TRACK 04 AUDIO\n    INDEX 01 00:20:00\n",
     {{"images/one.bin", {0, minutes(0, 40)}}},
     {3, 4, msf(0, 42, 0), {{msf(0, 2, 0), false, msf(0, 2, 0)},
                            {msf(0, 22, 0), false, msf(0, 22, 0)}}}},
};
// clang-format on

TEST(CueSheet, EachSheetGivesTheProgramItsToc) {
    for (const SheetCase& c : kSheets) {
        SCOPED_TRACE(c.what);
        // A new FakeFiles for each sheet, made from a copy of the case's extents, so that no sheet
        // finds files left over from the one before.
        FakeFiles files{c.files, {}};
        const platform::CueResult result = read(c.text, c.name, files);
        ASSERT_TRUE(result) << result.error();
        expectToc(programToc(platform::cueDisc(*result, "t")), c.expected);
    }
}

// What is read from where: the spans of the disc, in order, with no gap between them.
TEST(CueSheet, SpansSayWhichFileBytesAndWhichSilencePlay) {
    // Three kinds of file: raw sectors, ten sectors of 2048 bytes, and a WAVE whose samples begin
    // at byte 44. Each needs its own sum to get from a disc sector to a byte in the file.
    FakeFiles files{
        {{"a.bin", {0, minutes(1)}}, {"b.bin", {0, 2048 * 10}}, {"c.wav", {44, minutes(0, 10)}}},
        {}};
    const auto result = read(
        "FILE a.bin MOTOROLA\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n"
        " TRACK 02 MODE1/2352\n  INDEX 01 00:40:00\n  POSTGAP 00:00:05\n"
        "FILE b.bin BINARY\n TRACK 03 MODE1/2048\n  INDEX 01 00:00:00\n"
        "FILE c.wav WAVE\n TRACK 04 AUDIO\n  PREGAP 00:01:00\n  INDEX 01 00:00:00\n",
        "s.cue", files);
    ASSERT_TRUE(result) << result.error();
    // What a span must say. `file` counts the FILE lines from 0, and -1 marks silence that no file
    // holds. `byte` is where the span begins in its file: track 2 starts 40 seconds in, at sector
    // 3000, so its offset is 3000 * 2352, while the WAVE's span starts at 44, past the header.
    struct Expected {
        std::int64_t start, length;
        int file;
        std::uint64_t byte;
        std::uint32_t sectorBytes;
        bool data, bigEndian;
    };
    // clang-format off
    const Expected expected[] = {
        {150, 3000, 0, 0, 2352, false, true},
        {3150, 1500, 0, 3000 * kSector, 2352, true, false},  // a data track is not swapped
        {4650, 5, -1, 0, 2352, true, false},                 // POSTGAP
        {4655, 10, 1, 0, 2048, true, false},
        {4665, 75, -1, 0, 2352, false, false},               // PREGAP
        {4740, 750, 2, 44, 2352, false, false},
    };
    // clang-format on
    const auto& spans = result->spans;
    // The count is checked fatally first, since the loop uses the index of a span to look into
    // `expected` and would run past its end if there were more spans than rows.
    ASSERT_EQ(spans.size(), std::size(expected));
    for (std::size_t i = 0; i < spans.size(); ++i) {
        SCOPED_TRACE(i);
        // Starts and lengths together show that the spans join up: 150 + 3000 is 3150, 3150 + 1500
        // is 4650, and so on to 4740 + 750 = 5490, the lead-out checked after the loop.
        EXPECT_EQ(spans[i].start, expected[i].start);
        EXPECT_EQ(spans[i].length, expected[i].length);
        EXPECT_EQ(spans[i].file, expected[i].file);
        EXPECT_EQ(spans[i].byteOffset, expected[i].byte);
        EXPECT_EQ(spans[i].sectorBytes, expected[i].sectorBytes);
        // Silence takes the kind of the track it belongs to: the POSTGAP after the data track is
        // data, the PREGAP of the audio track is not.
        EXPECT_EQ(spans[i].data, expected[i].data);
        EXPECT_EQ(spans[i].bigEndian, expected[i].bigEndian);
    }
    EXPECT_EQ(result->leadOut, 4740 + 750);
}

TEST(CueSheet, AcceptsMarkLineEndsAnyCaseTabsAndUnquotedNamesWithBlanks) {
    // Six spellings of one sheet. Among them are a blank line between two CRs, a last line with no
    // line end, and numbers without leading zeros, where \"index 1 0:0:0\" means INDEX 01
    // 00:00:00. In the unquoted FILE line the last word is the type and what stands before it is
    // the name, blanks included.
    const std::string sheets[] = {
        "\xEF\xBB\xBF"
        "FILE \"My Album.bin\" BINARY\r\nTRACK 01 AUDIO\r\nINDEX 01 00:00:00\r\n",
        "FILE \"My Album.bin\" BINARY\rTRACK 01 AUDIO\r\rINDEX 01 00:00:00\r",
        "\xEF\xBB\xBF"
        "REM COMMENT \"a Mac's sheet\"\rFILE \"My Album.bin\" BINARY\rTRACK 01 AUDIO\r"
        "INDEX 01 00:00:00",
        "FILE \"My Album.bin\" BINARY\r\nTRACK 01 AUDIO\rINDEX 01 00:00:00\n",
        "file My Album.bin binary\ntrack 1 audio\n\tindex 1 0:0:0",
        "  File\t\"My Album.bin\"\tBinary  \n\tTrack 01 Audio\n\t\tIndex 01 00:00:00\n\n",
    };
    for (const std::string& text : sheets) {
        SCOPED_TRACE(text);
        FakeFiles files{{{"My Album.bin", {0, minutes(1)}}}, {}};
        const auto result = read(text, "a.cue", files);
        ASSERT_TRUE(result) << result.error();
        // Comparing the whole list shows that the file is looked up exactly once, and that no
        // quote, tab or byte-order mark has stuck to its name.
        EXPECT_EQ(files.asked, std::vector<std::string>{"My Album.bin"});
        EXPECT_EQ(result->leadOut, 150 + 4500);
    }
}

TEST(CueSheet, KeepsTheDiscsAndTracksTextCatalogIsrcAndFlags) {
    // The FILE path is absolute while the sheet lies in /elsewhere. It must be asked for
    // unchanged; joined to the sheet's directory it would not be found and the read would fail.
    FakeFiles files{{{"/music/x.bin", {0, minutes(2)}}}, {}};
    const auto result = read(
        "REM GENRE Jazz\nREM DATE 1959\nCATALOG 0123456789012\n"
        "PERFORMER \"The Quartet\"\nTITLE Night Sessions\n"
        "FILE \"/music/x.bin\" BINARY\n"
        "  TRACK 01 AUDIO\n    TITLE \"Blue, in Green\"\n    PERFORMER Solo Piano\n"
        "    ISRC USABC5900001\n    FLAGS DCP PRE\n    REM COMPOSER Someone\n    INDEX 01 "
        "00:00:00\n"
        "  TRACK 02 AUDIO\n    FLAGS 4CH SCMS\n    INDEX 01 01:00:00\n",
        "/elsewhere/x.cue", files);
    ASSERT_TRUE(result) << result.error();
    const platform::Disc disc = platform::cueDisc(*result, "x");
    EXPECT_EQ(disc.remarks, (std::vector<std::string>{"GENRE Jazz", "DATE 1959"}));
    EXPECT_EQ(disc.catalog, "0123456789012");
    EXPECT_EQ(disc.performer, "The Quartet");
    EXPECT_EQ(disc.title, "Night Sessions");
    ASSERT_EQ(disc.tracks.size(), 2u);
    const auto& one = disc.tracks[0];
    EXPECT_EQ(one.title, "Blue, in Green");
    EXPECT_EQ(one.performer, "Solo Piano");
    EXPECT_EQ(one.isrc, "USABC5900001");
    // Track 1 has DCP and PRE, track 2 has 4CH and SCMS, so between them each flag is seen both
    // set and clear. That catches two flags swapped as well as flags carried over from one track
    // to the next.
    EXPECT_TRUE(one.copyPermitted && one.preEmphasis && !one.fourChannel && !one.serialCopy);
    EXPECT_EQ(result->tracks[0].remarks, std::vector<std::string>{"COMPOSER Someone"});
    const auto& two = disc.tracks[1];
    // A track without a TITLE stays without one: it takes neither the disc's title nor that of the
    // track before.
    EXPECT_TRUE(two.title.empty());
    EXPECT_TRUE(!two.copyPermitted && !two.preEmphasis && two.fourChannel && two.serialCopy);
}

std::string manyTracks(int count) {
    std::string text = "FILE a.bin BINARY\n";
    for (int t = 1; t <= count; ++t) {
        text += "TRACK " + std::to_string(t) +
                " AUDIO\nINDEX 01 00:" + std::to_string(t / 75 + 10) + ":" +
                std::to_string(t % 75) + "\n";
    }
    return text;
}

// `count` FILEs of a.bin, each holding a track.
std::string manyFiles(int count) {
    std::string text;
    for (int t = 1; t <= count; ++t) {
        text += "FILE a.bin BINARY\nTRACK " + std::to_string(t) + " AUDIO\nINDEX 01 00:00:00\n";
    }
    return text;
}

TEST(CueSheet, BadSheetsAreRefusedWithTheSheetTheLineAndWhy) {
    const std::string head = "FILE a.bin BINARY\nTRACK 01 AUDIO\n";
    struct Case {
        std::string text;
        std::string error;
    };
    // An empty error marks a sheet that must load: 99 tracks and 99 FILEs pass, 100 of either do
    // not. Control characters from a name are shown as ? in the message, so the escape and the
    // bell in one FILE name do not reach a terminal. Blank lines count, whatever ends them.
    const Case cases[] = {
        {"", "a.cue: the sheet has no TRACK"},
        {"REM nothing\nFILE a.bin BINARY\n", "a.cue: the sheet has no TRACK"},
        {manyTracks(99), ""},
        {manyTracks(100), "a.cue:200: more than 99 tracks"},
        {"TRACK 01 AUDIO\n", "a.cue:1: TRACK before any FILE"},
        {"INDEX 01 00:00:00\n", "a.cue:1: INDEX before any TRACK"},
        {"FILE a.mp3 MP3\n", "a.cue:1: FILE type MP3 is none of BINARY, MOTOROLA, WAVE"},
        {"FILE a.bin\n", "a.cue:1: FILE needs a name and a type"},
        {"FILE \"a.bin BINARY\n", "a.cue:1: unterminated quote"},
        {"FILE a.bin BINARY\nTRACK 01 CDG\n",
         "a.cue:2: TRACK mode CDG is none of AUDIO, MODE1/2352, MODE2/2352, MODE1/2048"},
        {"FILE a.bin BINARY\nTRACK 00 AUDIO\n", "a.cue:2: track number runs 01 to 99"},
        {head + "INDEX 01 00:00:00\nTRACK 03 AUDIO\n", "a.cue:4: TRACK 03 does not follow track 1"},
        {head + "INDEX 00 00:00:00\n", "a.cue:2: TRACK 01 has no INDEX 01"},
        {head + "INDEX 00 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:01:00\n",
         "a.cue:2: TRACK 01 has no INDEX 01"},
        {head + "INDEX 02 00:00:00\n", "a.cue:3: INDEX 02 out of order (expected 01)"},
        {head + "INDEX 01 00:00:00\nINDEX 00 00:01:00\n",
         "a.cue:4: INDEX 00 out of order (expected 02)"},
        {head + "INDEX 01 00:10:00\nTRACK 02 AUDIO\nINDEX 01 00:05:00\n",
         "a.cue:5: INDEX 01 00:05:00 is not after the index at line 3 (00:10:00)"},
        {head + "INDEX 00 00:10:00\nINDEX 01 00:10:00\n",
         "a.cue:4: INDEX 01 00:10:00 is not after the index at line 3 (00:10:00)"},
        {head + "INDEX 01 00:60:00\n", "a.cue:3: time 00:60:00: the seconds run 00 to 59"},
        {head + "INDEX 01 00:00:75\n", "a.cue:3: time 00:00:75: the frames run 00 to 74"},
        {head + "INDEX 01 100:00:00\n", "a.cue:3: time 100:00:00: not mm:ss:ff"},
        {head + "INDEX 01 1:2\n", "a.cue:3: time 1:2: not mm:ss:ff"},
        {head + "INDEX 01 -1:00:00\n", "a.cue:3: time -1:00:00: not mm:ss:ff"},
        {head + "INDEX 01 00:00:00\nPREGAP 00:02:00\n", "a.cue:4: PREGAP after the track's INDEX"},
        {head + "FLAGS DCP LOUD\n", "a.cue:3: FLAGS LOUD is none of DCP, 4CH, PRE, SCMS"},
        {head + "TITLE \"x\" y\n", "a.cue:3: a quoted text must stand alone on its line"},
        {"FILE short.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\n"
         "INDEX 01 00:01:00\n",
         "a.cue:5: short.bin holds 176400 bytes, too short for INDEX 01 00:01:00"},
        {"FILE empty.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
         "a.cue:3: empty.bin holds 0 bytes, too short for INDEX 01 00:00:00"},
        {"FILE b.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", "a.cue:1: b.bin: no such file"},
        {"FILE big.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
         "a.cue:1: the disc would last longer than 99:59:74"},
        {"FILE a.bin BINARY\nFILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
         "a.cue:1: FILE a.bin holds no TRACK"},
        {"FILE \"\x1b[2J\a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
         "a.cue:1: ?[2J?.bin: no such file"},
        // Lines are counted alike whatever ends them: CR, LF, CRLF, or a mix.
        {"FILE a.bin BINARY\rTRACK 01 AUDIO\r\rINDEX 01 00:60:00\r",
         "a.cue:4: time 00:60:00: the seconds run 00 to 59"},
        {"FILE a.bin BINARY\r\nTRACK 01 AUDIO\n\r\nINDEX 01 00:60:00\r\n",
         "a.cue:4: time 00:60:00: the seconds run 00 to 59"},
        {"FILE a.bin BINARY\rTRACK 01 AUDIO\rTITLE \"x\" y\r",
         "a.cue:3: a quoted text must stand alone on its line"},
        {manyFiles(99), ""},
        {manyFiles(100), "a.cue:298: more than 99 FILEs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Sizes chosen to meet the limits. short.bin is 75 sectors or 176,400 bytes, so an index
        // at 00:01:00 points just past its end. empty.bin cannot hold even 00:00:00. big.bin lasts
        // 100 minutes, more than the longest disc time of 99:59:74.
        FakeFiles files{{{"a.bin", {0, minutes(1)}},
                         {"short.bin", {0, minutes(0, 1)}},
                         {"empty.bin", {0, 0}},
                         {"big.bin", {0, minutes(100)}}},
                        {}};
        const auto result = read(c.text, "a.cue", files);
        // Neither check is fatal, so one wrong message does not hide the cases after it. The whole
        // text is compared, which ties the sheet's name, the line number and the wording together.
        EXPECT_EQ(result.ok(), c.error.empty());
        EXPECT_EQ(failureOf(result), c.error);
    }
}

}  // namespace
}  // namespace tondel
