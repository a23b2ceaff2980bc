// MusicBrainz's JSON answer read into titles: the medium that holds the disc, artist credits
// joined; an answer without the disc is an error.
#include <gtest/gtest.h>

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

TEST(MusicBrainzAnswer, TakesTheMediumThatHoldsTheDisc) {
    const LookupAnswer answer = parseMusicBrainzAnswer(kMusicBrainz, "disc-1", 1);
#ifndef TONDEL_HAVE_CURL
    GTEST_SKIP() << "built without the JSON reader";
#endif
    ASSERT_TRUE(answer) << answer.error();
    const CachedTitles& titles = *answer;
    EXPECT_EQ(titles.title, "Album");
    EXPECT_EQ(titles.performer, "A feat. B");
    ASSERT_EQ(titles.tracks.size(), 3u);
    // A track credited as the album is has no performer of its own; a title of the wrong
    // type is none, and the recording's title stands in for a missing one.
    EXPECT_EQ(titles.tracks[0].title, "One");
    EXPECT_EQ(titles.tracks[0].performer, "");
    EXPECT_EQ(titles.tracks[1].title, "Two");
    EXPECT_EQ(titles.tracks[1].performer, "C");
    EXPECT_EQ(titles.tracks[2].title, "");
    EXPECT_EQ(titles.tracks[2].track, 3);
    // A disc whose first track is 3 numbers the medium's tracks from there.
    EXPECT_EQ(parseMusicBrainzAnswer(kMusicBrainz, "disc-1", 3)->tracks[0].track, 3);
}

TEST(MusicBrainzAnswer, AnswersWithoutTheDiscAreErrors) {
#ifndef TONDEL_HAVE_CURL
    GTEST_SKIP() << "built without the JSON reader";
#endif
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
        const LookupAnswer answer = parseMusicBrainzAnswer(json, "disc-4", 1);
        EXPECT_EQ(failureOf(answer), error) << json;
    }
}

}  // namespace
}  // namespace tondel::platform
