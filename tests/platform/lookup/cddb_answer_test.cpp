// gnudb's answers read into titles: the query command, CDDB codes and xmcd entries.
#include <gtest/gtest.h>

#include "platform/lookup/cddb_answer.h"
#include "support/result_check.h"

namespace tondel::platform {
namespace {

using tondel::testing::failureOf;

TEST(CddbAnswer, TheQueryCommandCountsEveryTrackAndTheDiscInSeconds) {
    DatabaseToc toc;
    toc.firstTrack = 1;
    toc.lastTrack = 3;
    toc.offsets[0] = 4650;
    // These three offsets also explain the ID used below. They start at seconds 2, 22 and 42,
    // whose digit sums 2 + 4 + 6 give 12, or 0c; the playing time 62 - 2 = 60 is 003c; and the
    // track count is 03.
    toc.offsets[1] = 150;
    toc.offsets[2] = 1650;
    toc.offsets[3] = 3150;
    // The three offsets go out in frames as stored, and only the lead-out in slot 0 is turned into
    // seconds.
    EXPECT_EQ(cddbQueryCommand(toc, "0c003c03"), "cddb+query+0c003c03+3+150+1650+3150+62");
    toc.lastTrack = 0;
    EXPECT_EQ(cddbQueryCommand(toc, "0c003c03"), "");
}

TEST(CddbAnswer, AQueryNamesTheFirstMatchOrSaysWhyNot) {
    // The malformed rows pin down what counts as a match: a code of exactly three digits, a genre
    // made of plain word characters, and an ID of eight hex digits. 860a02 has six and is refused.
    // A list that reaches its dot without a match is an error as well.
    const struct {
        std::string_view answer;
        std::string genre;  // empty: no match
        std::string idOrError;
    } cases[] = {
        {"200 rock 860a020c Artist / Title\r\n", "rock", "860a020c"},
        {"211 close matches\r\nblues 860a020d A / B\r\nrock 860a020c C / D\r\n.\r\n", "blues",
         "860a020d"},
        {"210 exact\nfolk 860a020c A / B\n.\n", "folk", "860a020c"},
        {"210 exact\r\n.\r\n", "", "gnudb sent no CDDB answer"},
        {"202 No match found\r\n", "", "gnudb knows no such disc"},
        {"403 Database entry is corrupt\r\n", "", "gnudb's entry for the disc is corrupt"},
        {"409 No handshake\r\n", "", "gnudb refused the handshake"},
        {"530 Server error, \x1b[2Jtry later\r\n", "",
         "gnudb answered 530 Server error, ?[2Jtry later"},
        {"<html>Bad Gateway</html>", "", "gnudb sent no CDDB answer"},
        {"2000 rock x y", "", "gnudb sent no CDDB answer"},
        {"200 rock", "", "gnudb sent no CDDB answer"},
        // What goes into the next request's address is a genre word and an 8-digit hex ID.
        {"200 rock&cmd=x 860a020c A / B", "", "gnudb sent no CDDB answer"},
        {"200 rock 860a020c&x A / B", "", "gnudb sent no CDDB answer"},
        {"200 rock 860a02 A / B", "", "gnudb sent no CDDB answer"},
        {"200", "", "gnudb sent no CDDB answer"},
        {"", "", "gnudb sent no CDDB answer"},
    };
    for (const auto& [text, genre, idOrError] : cases) {
        const CddbQueryAnswer answer = parseCddbQuery(text);
        // An empty genre marks a case that must fail, so one table can drive both branches.
        if (genre.empty()) {
            EXPECT_EQ(failureOf(answer), idOrError) << text;
        } else {
            ASSERT_TRUE(answer) << text;
            EXPECT_EQ(answer->genre, genre) << text;
            EXPECT_EQ(answer->id, idOrError) << text;
        }
    }
}

TEST(CddbAnswer, AReadJoinsContinuedLinesAndSplitsArtistFromTitle) {
    // The entry mixes comment lines, keys the parser has no use for, split values, and tracks out
    // of order. Both DTITLE lines must be joined without a space, or "Ti" and "tle" would not make
    // "Title".
    const std::string_view entry =
        "210 rock 860a020c CD database entry follows\r\n"
        "# xmcd\r\n"
        "# Track frame offsets:\r\n"
        "DISCID=860a020c\r\n"
        "DTITLE=The Artist / A Very Long Ti\r\n"
        "DTITLE=tle\r\n"
        "TTITLE0=First\\nLine\r\n"
        "TTITLE2=Third \\\\ Back\r\n"
        "TTITLE1=Sec\r\n"
        "TTITLE1=ond=Half\r\n"
        "TTITLEX=junk\r\n"
        "EXTD=\r\n"
        ".\r\n"
        "TTITLE0=after the end\r\n";
    const LookupAnswer answer = parseCddbRead(entry, 1);
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(answer->performer, "The Artist");
    EXPECT_EQ(answer->title, "A Very Long Title");
    ASSERT_EQ(answer->tracks.size(), 3u);
    // The two characters backslash and n stand for a line break in the entry and come out as one
    // space, which keeps the title on a single line.
    EXPECT_EQ(answer->tracks[0].title, "First Line");
    EXPECT_EQ(answer->tracks[1].title, "Second=Half");
    EXPECT_EQ(answer->tracks[2].title, "Third \\ Back");
    // Index 2 on a disc whose first track is 1 gives track 3.
    EXPECT_EQ(answer->tracks[2].track, 3);
}

TEST(CddbAnswer, AReadOfVariousArtistsGivesEachTrackItsArtist) {
    const LookupAnswer answer = parseCddbRead(
        "210 misc 12345678\nDTITLE=Various / Hits\nTTITLE0=Singer / Song\nTTITLE1=Plain\n.\n", 2);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->performer, "Various");
    EXPECT_EQ(answer->tracks[0].track, 2);
    // " / " inside a track title splits it into the track's performer and title, just as it does
    // for the disc.
    EXPECT_EQ(answer->tracks[0].performer, "Singer");
    EXPECT_EQ(answer->tracks[0].title, "Song");
    // A track title without the separator is kept whole as the title.
    EXPECT_EQ(answer->tracks[1].title, "Plain");
    // Without " / " the disc's title is its artist too, as xmcd has it.
    const LookupAnswer bare = parseCddbRead("210 misc 1\nDTITLE=Alone\n.\n", 1);
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->title, "Alone");
    EXPECT_EQ(bare->performer, "Alone");
}

TEST(CddbAnswer, AReadThatFailsOrIsCutShortGivesNoTitles) {
    // Codes 401 to 403 have wording of their own, an unexpected code is quoted with its line, and
    // an empty answer has no code to quote. The 210 row ends without the lone dot, so the titles
    // it does hold are dropped.
    const struct {
        std::string_view answer;
        std::string_view error;
    } cases[] = {
        {"401 Specified CDDB entry not found.\r\n", "gnudb has no entry for the disc"},
        {"402 Server error.\r\n", "gnudb has a server error"},
        {"403 Database entry is corrupt.\r\n", "gnudb's entry for the disc is corrupt"},
        {"210 rock 1\r\nDTITLE=A / B\r\nTTITLE0=x\r\n", "gnudb's entry for the disc is cut short"},
        {"200 rock 1 A / B\r\n", "gnudb answered 200 rock 1 A / B"},
        {"", "gnudb sent no CDDB answer"},
    };
    for (const auto& [text, error] : cases) {
        const LookupAnswer answer = parseCddbRead(text, 1);
        EXPECT_EQ(failureOf(answer), error) << text;
    }
}

}  // namespace
}  // namespace tondel::platform
