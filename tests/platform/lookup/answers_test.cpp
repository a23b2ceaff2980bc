// The services' answers read into titles: MusicBrainz's JSON (the medium that holds the disc,
// artist credits joined) and gnudb's CDDB codes and xmcd entries, and the query command.
#include <gtest/gtest.h>

#include "platform/lookup/cddb_answer.h"
#include "platform/lookup/musicbrainz_answer.h"
#include "support/result_check.h"

namespace tondel::platform {
namespace {

using tondel::testing::failureOf;

// Two releases: the first has no medium with the disc; the second's second medium has it.
constexpr std::string_view kMusicBrainz = R"({
  "id": "disc-1", "sectors": 192357,
  "releases": [
    {"title": "Other Release", "artist-credit": [{"name": "Nobody"}],
     "media": [{"discs": [{"id": "disc-9"}], "tracks": [{"title": "No"}]}]},
    {"title": "Album", "artist-credit": [{"name": "A", "joinphrase": " feat. "}, {"name": "B"}],
     "media": [
       {"discs": [{"id": "disc-2"}], "tracks": [{"title": "Wrong"}]},
       {"discs": [{"id": "disc-3"}, {"id": "disc-1"}], "tracks": [
         {"position": 1, "title": "One", "artist-credit": [{"name": "A", "joinphrase": " feat. "}, {"name": "B"}]},
         {"position": 2, "recording": {"title": "Two"}, "artist-credit": [{"name": "C"}]},
         {"position": 3, "title": 7}
       ]}
     ]}
  ]})";

// The wanted disc is the second entry in the discs of the second release's second medium, so a
// match needs the search to go past the first release, the first medium and the first disc ID.
TEST(MusicBrainzAnswer, TakesTheMediumThatHoldsTheDisc) {
    const LookupAnswer answer = parseMusicBrainzAnswer(kMusicBrainz, "disc-1", 1);
#ifndef TONDEL_HAVE_CURL
    // GTEST_SKIP returns from the test body, so a build without the reader does not reach the
    // assertions and dereferences below, though they still have to compile.
    GTEST_SKIP() << "built without the JSON reader";
#endif
    ASSERT_TRUE(answer) << answer.error();
    const CachedTitles& titles = *answer;
    EXPECT_EQ(titles.title, "Album");
    // Each credited name is followed by its joinphrase: "A", then " feat. ", then "B", which has
    // none and so adds nothing.
    EXPECT_EQ(titles.performer, "A feat. B");
    // The size is asserted, not just expected, because the lines below index the vector.
    ASSERT_EQ(titles.tracks.size(), 3u);
    // A track credited as the album is has no performer of its own; a title of the wrong
    // type is none, and the recording's title stands in for a missing one.
    EXPECT_EQ(titles.tracks[0].title, "One");
    EXPECT_EQ(titles.tracks[0].performer, "");
    EXPECT_EQ(titles.tracks[1].title, "Two");
    EXPECT_EQ(titles.tracks[1].performer, "C");
    EXPECT_EQ(titles.tracks[2].title, "");
    // The number is the first track plus the index: 1 + 2 = 3.
    EXPECT_EQ(titles.tracks[2].track, 3);
    // A disc whose first track is 3 numbers the medium's tracks from there.
    EXPECT_EQ(parseMusicBrainzAnswer(kMusicBrainz, "disc-1", 3)->tracks[0].track, 3);
}

TEST(MusicBrainzAnswer, AnswersWithoutTheDiscAreErrors) {
#ifndef TONDEL_HAVE_CURL
    GTEST_SKIP() << "built without the JSON reader";
#endif
    // The cases go from text that isn't a JSON object, through an object carrying the service's
    // own error, to objects whose releases or discs have the wrong type or hold other IDs. The
    // error text is passed on after "MusicBrainz: ".
    const struct {
        std::string_view json;
        std::string_view error;
    } cases[] = {
        {"{ not json", "MusicBrainz sent no JSON answer"},
        {"[1, 2]", "MusicBrainz sent no JSON answer"},
        {"", "MusicBrainz sent no JSON answer"},
        {R"({"error": "Not Found", "help": "..."})", "MusicBrainz: Not Found"},
        {R"({"releases": "none"})", "MusicBrainz knows no release with this disc"},
        {R"({"releases": [{"media": [{"discs": {"id": "disc-1"}}]}]})",
         "MusicBrainz knows no release with this disc"},
        {kMusicBrainz, "MusicBrainz knows no release with this disc"},  // asked for disc-4
    };
    for (const auto& [json, error] : cases) {
        // The sample answer lists disc-1, disc-2, disc-3 and disc-9, so asking for disc-4 makes
        // the last case a well-formed answer without a match.
        const LookupAnswer answer = parseMusicBrainzAnswer(json, "disc-4", 1);
        EXPECT_EQ(failureOf(answer), error) << json;
    }
}

// The command holds the ID, the track count, each track's start offset and the length in seconds,
// joined by plus signs. The ID is passed in ready-made and copied as it stands.
TEST(CddbAnswer, TheQueryCommandCountsEveryTrackAndTheDiscInSeconds) {
    DatabaseToc toc;
    toc.firstTrack = 1;
    toc.lastTrack = 3;
    // Slot 0 holds the lead-out and slots 1 to 3 the track starts, in frames of 1/75 s. The
    // command's last number comes from here: 4650 / 75 = 62.
    toc.offsets[0] = 4650;
    toc.offsets[1] = 150;
    toc.offsets[2] = 1650;
    toc.offsets[3] = 3150;
    EXPECT_EQ(cddbQueryCommand(toc, "0c003c03"), "cddb+query+0c003c03+3+150+1650+3150+62");
    // With the last track below the first there is nothing to count, and the result is an empty
    // string even though the offsets are still filled in.
    toc.lastTrack = 0;
    EXPECT_EQ(cddbQueryCommand(toc, "0c003c03"), "");
}

TEST(CddbAnswer, AQueryNamesTheFirstMatchOrSaysWhyNot) {
    // Code 200 carries its match on the status line itself, while 210 and 211 list matches on the
    // lines after it up to a lone dot, and the first is taken. Lines may end in CRLF or a bare LF.
    // An unexpected code is quoted back with control characters turned into question marks, so the
    // escape byte in the 530 case can't reach a terminal.
    const struct {
        std::string_view answer;
        std::string genre;  // empty: no match
        // Holds the expected disc ID when genre is set, and the expected error text when it is
        // empty.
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
        if (genre.empty()) {
            EXPECT_EQ(failureOf(answer), idOrError) << text;
        } else {
            // A failed ASSERT leaves the whole test, not just this case, which keeps the
            // dereferences below from running on an error.
            ASSERT_TRUE(answer) << text;
            EXPECT_EQ(answer->genre, genre) << text;
            EXPECT_EQ(answer->id, idOrError) << text;
        }
    }
}

TEST(CddbAnswer, AReadJoinsContinuedLinesAndSplitsArtistFromTitle) {
    // The doubled backslashes are C++ escapes: the entry really holds a backslash and an n in
    // TTITLE0, and two backslashes in TTITLE2. Track 2 is given before track 1, so the number in
    // the key must decide the place, not the order of lines.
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
    // TTITLEX has no track number and adds no track. The line after the dot is ignored too;
    // otherwise its text would be joined onto track 0's title.
    ASSERT_EQ(answer->tracks.size(), 3u);
    EXPECT_EQ(answer->tracks[0].title, "First Line");
    // "Sec" and "ond=Half" are joined, and only the first equals sign of a line separates key from
    // value.
    EXPECT_EQ(answer->tracks[1].title, "Second=Half");
    EXPECT_EQ(answer->tracks[2].title, "Third \\ Back");
    EXPECT_EQ(answer->tracks[2].track, 3);
}

TEST(CddbAnswer, AReadOfVariousArtistsGivesEachTrackItsArtist) {
    const LookupAnswer answer = parseCddbRead(
        "210 misc 12345678\nDTITLE=Various / Hits\nTTITLE0=Singer / Song\nTTITLE1=Plain\n.\n", 2);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->performer, "Various");
    // TTITLE counts from 0, so TTITLE0 on a disc starting at track 2 is track 2.
    EXPECT_EQ(answer->tracks[0].track, 2);
    EXPECT_EQ(answer->tracks[0].performer, "Singer");
    EXPECT_EQ(answer->tracks[0].title, "Song");
    EXPECT_EQ(answer->tracks[1].title, "Plain");
    // Without " / " the disc's title is its artist too, as xmcd has it.
    const LookupAnswer bare = parseCddbRead("210 misc 1\nDTITLE=Alone\n.\n", 1);
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->title, "Alone");
    EXPECT_EQ(bare->performer, "Alone");
}

TEST(CddbAnswer, AReadThatFailsOrIsCutShortGivesNoTitles) {
    // An entry is complete only with its closing dot: the 210 case has a usable disc title and
    // track title but still fails. Code 200 is a match for a query but not an answer to a read, so
    // it is quoted back as unexpected.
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
