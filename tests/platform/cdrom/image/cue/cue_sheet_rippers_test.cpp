// Sheets as the common rippers and burners write them: each writer's remark lines and the
// commands we do not use are read past, and a whole sheet in each writer's style loads with
// the table of contents its times and file sizes give.
#include <gtest/gtest.h>

#include <map>

#include "platform/cdrom/image/cue/cue_sheet.h"
#include "support/cd_program_toc.h"

namespace tondel {
namespace {

using platform::CueFileExtent;
using platform::CueFileProbe;
using platform::CueFileType;
using testing::expectToc;
using testing::msf;
using testing::programToc;
using testing::Toc;

// Bytes in one raw CD sector: 588 stereo samples of 16 bits, and 588 * 4 = 2352. The file sizes
// below are whole multiples of it, so no sheet here depends on how a part sector is rounded.
constexpr std::uint64_t kSector = 2352;
// Where the samples begin in the made-up WAVE files, the size of the plainest WAVE header. It goes
// into an extent as the byte offset. The extent's second value counts sample bytes alone, so a
// WAVE and a BIN given the same length() take the same room on the disc.
constexpr std::uint64_t kWaveHeader = 44;

// Turns a running time into bytes at 75 sectors a second: length(1) is 4500 sectors or 10,584,000
// bytes, and length(6, 2, 30) is 362 * 75 + 30 = 27,180 sectors. The sector count is widened to 64
// bits before it is multiplied by kSector.
std::uint64_t length(int m, int s = 0, int f = 0) {
    return static_cast<std::uint64_t>((m * 60 + s) * 75 + f) * kSector;
}

// Reads a sheet with `files` standing in for the disk. The sheet's name has no directory, so a
// path is asked for just as its FILE line names it. The lookup refers to `files`, which several
// callers pass as a temporary, so it may be used during this call but not kept beyond it.
platform::CueResult read(const std::string& text,
                         const std::map<std::string, CueFileExtent>& files) {
    // The file type is left unnamed because the map alone decides the answer: nothing is opened,
    // and the sample offset of a WAVE comes from its extent, not from a header.
    return platform::readCueSheet(text, "rip.cue", [&](const std::string& path, CueFileType) {
        const auto found = files.find(path);
        // A name the map lacks is a failed lookup, not an empty file. A sheet whose FILE name was
        // cut or altered in parsing therefore fails to load instead of giving a wrong table of
        // contents.
        if (found == files.end()) return CueFileProbe(platform::Failure{path + ": no such file"});
        return CueFileProbe(found->second);
    });
}

// Remark lines as rippers write them, kept as written (blanks around them dropped); each
// is tried before the FILE and within the track.
TEST(RipperSheets, EveryRemLineIsARemarkWhateverFollowsIt) {
    struct Case {
        std::string line;
        std::string remark;
    };
    // The expected remark is the line without its REM and the blanks around the text, while quotes
    // and blanks inside stay, even unbalanced quotes. Some remarks look like commands: the one
    // naming not.bin must not open a file, as the lookup has none by that name, and the LEAD-OUT
    // one must not move the lead-out. A bare REM still counts as a remark, an empty one.
    const Case cases[] = {
        {"REM GENRE \"Rock\"", "GENRE \"Rock\""},
        {"REM GENRE Progressive Rock", "GENRE Progressive Rock"},
        {"REM DATE 1999", "DATE 1999"},
        {"REM DATE \"1999/05/01\"", "DATE \"1999/05/01\""},
        {"REM DISCID 8A0B4C0A", "DISCID 8A0B4C0A"},
        {"REM COMMENT \"ExactAudioCopy v1.6\"", "COMMENT \"ExactAudioCopy v1.6\""},
        {"REM COMMENT \"He said \"hi\" twice\"", "COMMENT \"He said \"hi\" twice\""},
        {"REM COMMENT \"never closed", "COMMENT \"never closed"},
        {"REM REPLAYGAIN_TRACK_GAIN -7.34 dB", "REPLAYGAIN_TRACK_GAIN -7.34 dB"},
        {"REM REPLAYGAIN_ALBUM_PEAK 0.988800", "REPLAYGAIN_ALBUM_PEAK 0.988800"},
        {"REM ACCURATERIPID 000b2f4d-0046e9c7-6b0a8a08",
         "ACCURATERIPID 000b2f4d-0046e9c7-6b0a8a08"},
        {"REM COMPOSER \"J. S. Bach\"", "COMPOSER \"J. S. Bach\""},
        {"REM DISCNUMBER 1", "DISCNUMBER 1"},
        {"REM TOTALDISCS 2", "TOTALDISCS 2"},
        {"REM ALBUM ARTIST \"Various Artists\"", "ALBUM ARTIST \"Various Artists\""},
        {"REM ORIGINAL MEDIA-TYPE: CD", "ORIGINAL MEDIA-TYPE: CD"},
        {"REM MUSICBRAINZ_ALBUMID 0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9",
         "MUSICBRAINZ_ALBUMID 0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9"},
        {"REM SESSION 01", "SESSION 01"},
        {"REM LEAD-OUT 00:02:00", "LEAD-OUT 00:02:00"},
        {"REM FILE \"not.bin\" BINARY", "FILE \"not.bin\" BINARY"},
        {"rem lower case \"too\"", "lower case \"too\""},
        {"\tREM \t indented \"with\" tabs \t", "indented \"with\" tabs"},
        {"REM", ""},
    };
    // The same line is read in two places, because its place decides who owns the remark: before
    // the FILE it belongs to the disc, after a TRACK to that track.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto disc = read(c.line + "\nFILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
                               {{"a.bin", {0, length(1)}}});
        // A fatal check, since the lines after it look inside the result and a failed one holds no
        // sheet. It ends the whole test, so the cases after a failing one are not tried; the trace
        // names the line that failed.
        ASSERT_TRUE(disc) << disc.error();
        EXPECT_EQ(disc->remarks, std::vector<std::string>{c.remark});
        // Sector 150 is where the file's 00:00:00 lands, after the two seconds (2 * 75) that
        // precede it on a disc. One minute of audio adds 60 * 75 = 4500, which gives 4650. A
        // remark taken for a command could shift this sum.
        EXPECT_EQ(disc->leadOut, 150 + 4500);
        const auto track =
            read("FILE a.bin BINARY\nTRACK 01 AUDIO\n" + c.line + "\nINDEX 01 00:00:00\n",
                 {{"a.bin", {0, length(1)}}});
        ASSERT_TRUE(track) << track.error();
        // The remark must move to the track, not be copied there, so the disc's own list has to
        // stay empty.
        EXPECT_TRUE(track->remarks.empty());
        EXPECT_EQ(track->tracks.at(0).remarks, std::vector<std::string>{c.remark});
    }
}

// Commands other writers add, whatever their quotes: passed over, before the FILE and within
// the track, leaving the text we keep as it was.
TEST(RipperSheets, CommandsWeDoNotUseAreReadPast) {
    // Quotes that would get a FILE or TITLE line refused, such as one never closed, must do no
    // harm here: the line has to be passed over without its quotes being judged. The last entry
    // has no command word at all, just an opening quote.
    const std::string lines[] = {
        "CDTEXTFILE \"Album.cdt\"",
        "SONGWRITER \"A. Writer\"",
        "SONGWRITER Unquoted Writer",
        "ARRANGER \"An Arranger\"",
        "COMPOSER \"A \"Composer\" Quoted\"",
        "MESSAGE \"never closed",
        "DISC_ID \"XY12345\"",
        "UPC_EAN \"0123456789012\"",
        "TOC_INFO1 \"...\"",
        "TOC_INFO2 \"...\"",
        "SIZE_INFO \"0 1 1 0 0 0 0 0 0 0 0 0\"",
        "GENRE \"Rock\"",
        "LANGUAGE 9",
        "CD_DA",
        "\"a line that is only a quote",
    };
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        // Before the FILE, the TITLE comes after the odd line, so a quote left open there must not
        // swallow the line below it. Within the track, the TITLE comes first and the odd line must
        // not overwrite it.
        for (const bool inTrack : {false, true}) {
            const std::string text = inTrack ? "TITLE Disc\nFILE a.bin BINARY\nTRACK 01 AUDIO\n" +
                                                   line + "\nINDEX 01 00:00:00\n"
                                             : line +
                                                   "\nTITLE Disc\nFILE a.bin BINARY\nTRACK "
                                                   "01 AUDIO\nINDEX 01 00:00:00\n";
            const auto result = read(text, {{"a.bin", {0, length(1)}}});
            ASSERT_TRUE(result) << result.error();
            EXPECT_EQ(result->title, "Disc");
            EXPECT_TRUE(result->remarks.empty());
            // SONGWRITER, ARRANGER, COMPOSER and MESSAGE carry text much as TITLE and PERFORMER
            // do. Inside a track that text must not end up in the track's own title or performer.
            EXPECT_TRUE(result->tracks.at(0).title.empty());
            EXPECT_TRUE(result->tracks.at(0).performer.empty());
            EXPECT_EQ(result->leadOut, 150 + 4500);
        }
    }
}

// A title or performer with quotes of its own, as rippers write it inside the outer quotes.
TEST(RipperSheets, TextWithQuotesInsideKeepsThem) {
    struct Case {
        std::string line;
        std::string text;
    };
    // The first quote and the last one on the line are the outer pair and are dropped; those
    // between them are text. So \"The 12\" Single\" keeps the inch mark after 12. Blanks after the
    // closing quote do not count, and a text that opens without a quote is taken whole.
    const Case cases[] = {
        {"TITLE \"\"Heroes\"\"", "\"Heroes\""},
        {"TITLE \"The 12\" Single\"", "The 12\" Single"},
        {"TITLE \"Say \"Hi\" Twice\"  ", "Say \"Hi\" Twice"},
        {"TITLE \"Plain\"", "Plain"},
        {"TITLE Unquoted Words", "Unquoted Words"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto result =
            read("FILE a.bin BINARY\nTRACK 01 AUDIO\n" + c.line + "\nINDEX 01 00:00:00\n",
                 {{"a.bin", {0, length(1)}}});
        ASSERT_TRUE(result) << result.error();
        EXPECT_EQ(result->tracks.at(0).title, c.text);
    }
}

// A whole sheet, the files it names and the result. The expected values are first track, last
// track, lead-out, then for each track its start, whether it is data, and where its pause begins.
// Times are disc times, two seconds past the file's: in the first rip INDEX 00 01:05:50 and INDEX
// 01 01:07:17 become 01:07:50 and 01:09:17. A first track has its start as its pause too, even
// when a hidden pregap puts that start at 00:34:10.
struct RipCase {
    const char* style;
    std::string text;
    // Keyed by the name in the FILE line. Files follow each other on the disc, so their lengths
    // place later tracks: with gaps appended, a first file of 09:24:30 puts the second one's INDEX
    // 01 at 09:26:30, while INDEX 00 at 09:22:30 of the first file lands at 09:24:30.
    std::map<std::string, CueFileExtent> files;
    // PREGAP and POSTGAP lengthen the disc beyond its files. In the sheet with a data track, the 2
    // s POSTGAP and 2 s PREGAP come on top of the opening 2 s, so INDEX 01 10:00:00 starts at
    // 10:06:00, its pause at 10:04:00, and an 18-minute BIN has its lead-out at 18:06:00.
    Toc expected;
};

// clang-format off
const RipCase kRips[] = {
    {"one WAVE of the whole disc with its gaps, CRLF, CD-Text file (an EAC-like image rip)",
     "REM GENRE \"Progressive Rock\"\r\nREM DATE 1973\r\nREM DISCID 9A0B5C0D\r\n"
     "REM COMMENT \"ExactAudioCopy v1.6\"\r\nCATALOG 0724382975229\r\n"
     "PERFORMER \"Some Band\"\r\nTITLE \"Some Album\"\r\nCDTEXTFILE \"Some Album.cdt\"\r\n"
     "FILE \"Some Band - Some Album.wav\" WAVE\r\n"
     "  TRACK 01 AUDIO\r\n    TITLE \"Speak\"\r\n    PERFORMER \"Some Band\"\r\n"
     "    SONGWRITER \"A. Writer\"\r\n    FLAGS DCP\r\n    ISRC GBAYE7300001\r\n"
     "    INDEX 01 00:00:00\r\n"
     "  TRACK 02 AUDIO\r\n    TITLE \"Breathe (In The Air)\"\r\n    PERFORMER \"Some Band\"\r\n"
     "    INDEX 00 01:05:50\r\n    INDEX 01 01:07:17\r\n"
     "  TRACK 03 AUDIO\r\n    TITLE \"\"Heroes\"\"\r\n    PERFORMER \"Some Band\"\r\n"
     "    INDEX 00 03:50:02\r\n    INDEX 01 03:51:40\r\n",
     {{"Some Band - Some Album.wav", {kWaveHeader, length(6, 2, 30)}}},
     {1, 3, msf(6, 4, 30), {{msf(0, 2, 0), false, msf(0, 2, 0)},
                            {msf(1, 9, 17), false, msf(1, 7, 50)},
                            {msf(3, 53, 40), false, msf(3, 52, 2)}}}},
    {"a WAVE per track, each gap at the end of the track before (EAC-like, gaps appended)",
     "REM GENRE Jazz\r\nREM DATE 1959\r\nREM DISCID 6B0A3F08\r\n"
     "REM COMMENT \"ExactAudioCopy v0.99pb5\"\r\nPERFORMER \"The Quintet\"\r\nTITLE \"Sketches\"\r\n"
     "FILE \"01 - So What.wav\" WAVE\r\n  TRACK 01 AUDIO\r\n    TITLE \"So What\"\r\n"
     "    PERFORMER \"The Quintet\"\r\n    INDEX 01 00:00:00\r\n"
     "  TRACK 02 AUDIO\r\n    TITLE \"Freddie\"\r\n    PERFORMER \"The Quintet\"\r\n"
     "    INDEX 00 09:22:30\r\n"
     "FILE \"02 - Freddie.wav\" WAVE\r\n    INDEX 01 00:00:00\r\n"
     "  TRACK 03 AUDIO\r\n    TITLE \"Blue\"\r\n    PERFORMER \"The Quintet\"\r\n"
     "    INDEX 00 09:46:00\r\n"
     "FILE \"03 - Blue.wav\" WAVE\r\n    INDEX 01 00:00:00\r\n",
     {{"01 - So What.wav", {kWaveHeader, length(9, 24, 30)}},
      {"02 - Freddie.wav", {kWaveHeader, length(9, 48)}},
      {"03 - Blue.wav", {kWaveHeader, length(5, 37)}}},
     {1, 3, msf(24, 51, 30), {{msf(0, 2, 0), false, msf(0, 2, 0)},
                              {msf(9, 26, 30), false, msf(9, 24, 30)},
                              {msf(19, 14, 30), false, msf(19, 12, 30)}}}},
    {"one WAVE with ReplayGain and AccurateRip remarks, a hidden first-track pregap "
     "(CUETools-like)",
     "REM ACCURATERIPID 000b2f4d-0046e9c7-6b0a8a08\nREM COMMENT \"CUETools generated dummy CUE sheet\"\n"
     "REM DISCNUMBER 1\nREM TOTALDISCS 2\nREM REPLAYGAIN_ALBUM_GAIN -7.34 dB\n"
     "REM REPLAYGAIN_ALBUM_PEAK 0.988800\nPERFORMER \"Artist\"\nTITLE \"Album (Disc 1)\"\n"
     "FILE \"Artist - Album (Disc 1).wav\" WAVE\n"
     "  TRACK 01 AUDIO\n    TITLE \"One\"\n    REM REPLAYGAIN_TRACK_GAIN -6.91 dB\n"
     "    REM REPLAYGAIN_TRACK_PEAK 0.977417\n    INDEX 00 00:00:00\n    INDEX 01 00:32:10\n"
     "  TRACK 02 AUDIO\n    TITLE \"Two\"\n    REM REPLAYGAIN_TRACK_GAIN -7.80 dB\n"
     "    REM REPLAYGAIN_TRACK_PEAK 0.988800\n    INDEX 00 04:01:40\n    INDEX 01 04:03:00\n"
     "  TRACK 03 AUDIO\n    TITLE \"Three\"\n    REM REPLAYGAIN_TRACK_GAIN -8.02 dB\n"
     "    INDEX 01 07:30:00\n",
     {{"Artist - Album (Disc 1).wav", {kWaveHeader, length(11)}}},
     {1, 3, msf(11, 2, 0), {{msf(0, 34, 10), false, msf(0, 34, 10)},
                            {msf(4, 5, 0), false, msf(4, 3, 40)},
                            {msf(7, 32, 0), false, msf(7, 32, 0)}}}},
    {"a WAVE per track, the hidden track in a file of its own (whipper/morituri-like)",
     "REM DISCID 7A0C9E0B\nREM COMMENT \"whipper 0.10.0\"\nCATALOG 5099902894522\n"
     "PERFORMER \"Band\"\nTITLE \"Record\"\n"
     "FILE \"00. Band - Hidden Track One Audio.wav\" WAVE\n"
     "  TRACK 01 AUDIO\n    PERFORMER \"Band\"\n    TITLE \"Opener\"\n    ISRC GBUM71029604\n"
     "    INDEX 00 00:00:00\n"
     "FILE \"01. Band - Opener.wav\" WAVE\n    INDEX 01 00:00:00\n"
     "  TRACK 02 AUDIO\n    PERFORMER \"Band\"\n    TITLE \"Second\"\n    INDEX 00 03:10:00\n"
     "FILE \"02. Band - Second.wav\" WAVE\n    INDEX 01 00:00:00\n",
     {{"00. Band - Hidden Track One Audio.wav", {kWaveHeader, length(0, 45)}},
      {"01. Band - Opener.wav", {kWaveHeader, length(3, 12)}},
      {"02. Band - Second.wav", {kWaveHeader, length(4)}}},
     {1, 2, msf(7, 59, 0), {{msf(0, 47, 0), false, msf(0, 47, 0)},
                            {msf(3, 59, 0), false, msf(3, 57, 0)}}}},
    {"one BIN, no indent, blank lines, no remarks (cdrdao's toc2cue-like)",
     "CATALOG 0000000000000\nFILE \"data.bin\" BINARY\n\nTRACK 01 AUDIO\nFLAGS DCP\n"
     "INDEX 01 00:00:00\n\nTRACK 02 AUDIO\nINDEX 00 05:20:45\nINDEX 01 05:22:45\n\n"
     "TRACK 03 AUDIO\nFLAGS DCP PRE\nINDEX 00 09:01:00\nINDEX 01 09:03:00\n",
     {{"data.bin", {0, length(12, 40, 10)}}},
     {1, 3, msf(12, 42, 10), {{msf(0, 2, 0), false, msf(0, 2, 0)},
                              {msf(5, 24, 45), false, msf(5, 22, 45)},
                              {msf(9, 5, 0), false, msf(9, 3, 0)}}}},
    {"a data track, then audio with PREGAP, POSTGAP, INDEX 02 and CD-Text commands "
     "(cdrwin-like)",
     "CDTEXTFILE \"DISC.CDT\"\nCATALOG 1234567890123\nPERFORMER \"Performer\"\n"
     "SONGWRITER \"Writer\"\nTITLE \"Disc\"\nFILE \"DISC.BIN\" BINARY\n"
     "  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n    POSTGAP 00:02:00\n"
     "  TRACK 02 AUDIO\n    TITLE \"Song\"\n    SONGWRITER \"Writer\"\n    ARRANGER \"Arranger\"\n"
     "    COMPOSER \"Composer\"\n    MESSAGE \"Hello\"\n    PREGAP 00:02:00\n"
     "    INDEX 01 10:00:00\n    INDEX 02 11:30:00\n"
     "  TRACK 03 AUDIO\n    FLAGS DCP PRE\n    INDEX 00 15:00:00\n    INDEX 01 15:02:00\n",
     {{"DISC.BIN", {0, length(18)}}},
     {1, 3, msf(18, 6, 0), {{msf(0, 2, 0), true, msf(0, 2, 0)},
                            {msf(10, 6, 0), false, msf(10, 4, 0)},
                            {msf(15, 8, 0), false, msf(15, 6, 0)}}}},
    {"a burner's sheet with its CD-Text fields as commands",
     "DISC_ID \"XY12345\"\nUPC_EAN \"0123456789012\"\nTOC_INFO1 \"01 02 03\"\n"
     "TOC_INFO2 \"04 05\"\nSIZE_INFO \"0 1 2\"\nGENRE \"Pop\"\nTITLE \"Burned\"\n"
     "FILE \"burned.bin\" BINARY\n  TRACK 01 AUDIO\n    MESSAGE \"first\"\n    INDEX 01 00:00:00\n"
     "  TRACK 02 AUDIO\n    MESSAGE \"second\"\n    INDEX 00 02:58:00\n    INDEX 01 03:00:00\n",
     {{"burned.bin", {0, length(6)}}},
     {1, 2, msf(6, 2, 0), {{msf(0, 2, 0), false, msf(0, 2, 0)},
                           {msf(3, 2, 0), false, msf(3, 0, 0)}}}},
    {"a byte-order mark, tabs, quoted remarks, INDEX 01 only (foobar2000-like)",
     "\xEF\xBB\xBFREM GENRE \"Rock\"\r\nREM DATE 1999\r\nREM DISCID 5C0B2A07\r\n"
     "REM COMMENT \"foobar2000 v1.6\"\r\nREM REPLAYGAIN_ALBUM_GAIN -7.34 dB\r\n"
     "PERFORMER \"Caf\xC3\xA9 Band\"\r\nTITLE \"Album\"\r\nFILE \"Album.wav\" WAVE\r\n"
     "\tTRACK 01 AUDIO\r\n\t\tTITLE \"First\"\r\n\t\tREM COMPOSER \"Someone\"\r\n"
     "\t\tREM REPLAYGAIN_TRACK_GAIN -6.10 dB\r\n\t\tINDEX 01 00:00:00\r\n"
     "\tTRACK 02 AUDIO\r\n\t\tTITLE \"Second\"\r\n\t\tINDEX 01 03:33:12\r\n"
     "\tTRACK 03 AUDIO\r\n\t\tTITLE \"Third\"\r\n\t\tINDEX 01 07:01:01\r\n",
     {{"Album.wav", {kWaveHeader, length(10, 0, 5)}}},
     {1, 3, msf(10, 2, 5), {{msf(0, 2, 0), false, msf(0, 2, 0)},
                            {msf(3, 35, 12), false, msf(3, 35, 12)},
                            {msf(7, 3, 1), false, msf(7, 3, 1)}}}},
    {"a WAVE per track with each gap as PREGAP (cdparanoia's files, gaps left out)",
     "FILE \"track01.cdda.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
     "FILE \"track02.cdda.wav\" WAVE\n  TRACK 02 AUDIO\n    PREGAP 00:02:00\n    INDEX 01 00:00:00\n"
     "FILE \"track03.cdda.wav\" WAVE\n  TRACK 03 AUDIO\n    PREGAP 00:01:30\n    INDEX 01 00:00:00\n",
     {{"track01.cdda.wav", {kWaveHeader, length(2, 30)}},
      {"track02.cdda.wav", {kWaveHeader, length(3)}},
      {"track03.cdda.wav", {kWaveHeader, length(1, 15, 40)}}},
     {1, 3, msf(6, 50, 70), {{msf(0, 2, 0), false, msf(0, 2, 0)},
                             {msf(2, 34, 0), false, msf(2, 32, 0)},
                             {msf(5, 35, 30), false, msf(5, 34, 0)}}}},
    {"a WAVE per track with each gap at its own start (EAC-like, gaps prepended), CR ends",
     "REM DATE 2004\rREM COMMENT \"ExactAudioCopy v0.95b4\"\rTITLE \"Pre\"\r"
     "FILE \"01.wav\" WAVE\r  TRACK 01 AUDIO\r    INDEX 01 00:00:00\r"
     "FILE \"02.wav\" WAVE\r  TRACK 02 AUDIO\r    INDEX 00 00:00:00\r    INDEX 01 00:02:00\r"
     "FILE \"03.wav\" WAVE\r  TRACK 03 AUDIO\r    INDEX 00 00:00:00\r    INDEX 01 00:01:37\r",
     {{"01.wav", {kWaveHeader, length(4)}},
      {"02.wav", {kWaveHeader, length(3, 2)}},
      {"03.wav", {kWaveHeader, length(2, 1, 37)}}},
     {1, 3, msf(9, 5, 37), {{msf(0, 2, 0), false, msf(0, 2, 0)},
                            {msf(4, 4, 0), false, msf(4, 2, 0)},
                            {msf(7, 5, 37), false, msf(7, 4, 0)}}}},
};
// clang-format on

TEST(RipperSheets, EachWritersSheetLoadsWithItsTracksAndLeadOut) {
    for (const RipCase& c : kRips) {
        SCOPED_TRACE(c.style);
        const platform::CueResult result = read(c.text, c.files);
        ASSERT_TRUE(result) << result.error();
        // The comparison is made on the table of contents the program gets from the finished disc,
        // not on the parsed sheet, so an error in cueDisc shows here as well as one in the reader.
        // The name passed to it plays no part in the expected values.
        expectToc(programToc(platform::cueDisc(*result, "rip")), c.expected);
    }
}

}  // namespace
}  // namespace tondel
