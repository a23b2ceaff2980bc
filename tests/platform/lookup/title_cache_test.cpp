// The title cache: a sheet written for a disc reads back through the sheet reader, by
// either ID; a freedb ID shared with another disc is not taken for this one; a hand-written
// sheet is read; writing makes its folders 0700 and never writes through a planted link.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/cdrom/image/cue/cue_sheet.h"
#include "platform/cdrom/virtual/builtin_discs.h"
#include "platform/lookup/title_cache.h"
#include "support/result_check.h"

namespace tondel::platform {
namespace {

namespace fs = std::filesystem;
using tondel::testing::failureOf;
using tondel::testing::succeeded;

// Runs the title cache against real files in a throwaway home directory. A fixture test works out
// the cache folder, stores a sheet or plants something by hand, then asks cachedTitles what it
// finds. A stored sheet lands in the folder twice, as a .cue file named after each disc ID, so the
// tests remove or replace one name to steer the look-up to the other. SetUp only works out the
// folder's path; storeTitles, write or an explicit call has to create it before anything is
// planted there.
class TitleCache : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp overwrites the six X's in place, so the template has to be a writable array and
        // not a pointer to a literal.
        char name[] = "/tmp/tondel-title-cache-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        home_ = name;
        // The temporary home is passed as the cache base, so the path becomes home_/tondel/discs
        // whatever the user's environment says.
        folder_ = titleCacheFolder(home_.c_str(), nullptr);
    }
    // remove_all deletes a symbolic link itself and does not follow it, so links planted by a test
    // do not lead the clean-up elsewhere.
    void TearDown() override { fs::remove_all(home_); }

    std::string read(const std::string& path) {
        std::ifstream file(path);
        std::stringstream text;
        // A file that cannot be opened yields an empty string, the same as an empty file.
        text << file.rdbuf();
        return text.str();
    }
    void write(const std::string& path, const std::string& text) {
        fs::create_directories(fs::path(path).parent_path());
        // The unnamed stream closes at the end of this statement, so the text is in the file
        // before the next read. An existing file is truncated.
        std::ofstream(path) << text;
    }

    std::string home_;
    std::string folder_;
    // The same pair serves different built-in discs and a hand-written sheet: it is a key for the
    // tests, not a value computed from a disc.
    const DiscIds ids_{"kJpRfNEYuE8aWEAUnqIJ8KpRXjc-", "0c003c03"};
};

// Picked for the awkward spots of a sheet: quotes inside a title, a line break, a track without a
// performer, and no entry for track 2.
CachedTitles someTitles() {
    return {"Album \"Live\"", "Band", {{1, "One", ""}, {3, "Three\nLines", "Guest"}}};
}

// An absolute base directory wins; an empty or relative one counts as unset and gives way to
// .cache under the home. With neither, the empty result means no folder.
TEST(TitleCacheFolder, FollowsTheBaseDirectoryRules) {
    EXPECT_EQ(titleCacheFolder("/c", "/h"), "/c/tondel/discs");
    EXPECT_EQ(titleCacheFolder("", "/h"), "/h/.cache/tondel/discs");
    EXPECT_EQ(titleCacheFolder("relative", "/h"), "/h/.cache/tondel/discs");
    EXPECT_EQ(titleCacheFolder(nullptr, nullptr), "");
}

TEST_F(TitleCache, WhatIsStoredReadsBackByEitherIdAsASheet) {
    const Disc disc = *builtInDisc("mixed");  // a data track first, then audio
    const std::string sheet = titleSheet(disc, ids_, someTitles());
    ASSERT_TRUE(succeeded(storeTitles(folder_, ids_, sheet)));

    // The second pass leaves the MusicBrainz ID empty, so only the copy named after the freedb ID
    // can answer.
    for (const DiscIds& by : {ids_, DiscIds{"", ids_.freedb}}) {
        const std::optional<CachedTitles> titles = cachedTitles(by, folder_);
        ASSERT_TRUE(titles) << by.musicBrainz;
        EXPECT_EQ(titles->title, "Album \"Live\"");
        EXPECT_EQ(titles->performer, "Band");
        ASSERT_EQ(titles->tracks.size(), 2u);
        EXPECT_EQ(titles->tracks[0].track, 1);
        // Untitled tracks are left out, so an entry's position is not its track number: position 1
        // holds track 3.
        EXPECT_EQ(titles->tracks[1].track, 3);
        EXPECT_EQ(titles->tracks[1].title, "Three Lines");  // one line in the sheet
        EXPECT_EQ(titles->tracks[1].performer, "Guest");
    }
    // The sheet describes the disc itself: its tracks at their places, the data track too.
    const CueResult cue = parseCueSheet(read(folder_ + "/" + ids_.musicBrainz + ".cue"), "x");
    ASSERT_TRUE(cue) << cue.error();
    ASSERT_EQ(cue->tracks.size(), disc.tracks.size());
    EXPECT_EQ(cue->tracks[0].mode, CueTrackMode::Mode1_2352);
    // A disc's track starts count from kPregapFrames before the sheet's file begins, hence the
    // subtraction.
    EXPECT_EQ(cue->tracks[3].indexes[0].fileTime, disc.tracks[3].start - kPregapFrames);
    EXPECT_FALSE(cachedTitles(DiscIds{"other", "11111111"}, folder_));
}

TEST_F(TitleCache, AFreedbIdSharedWithAnotherDiscIsNotTakenForIt) {
    ASSERT_TRUE(succeeded(
        storeTitles(folder_, ids_, titleSheet(*builtInDisc("short"), ids_, someTitles()))));
    fs::remove(folder_ + "/" + ids_.musicBrainz + ".cue");
    // Both look-ups meet the same freedb-named sheet; the MusicBrainz ID asked for decides whether
    // it is accepted.
    EXPECT_FALSE(cachedTitles(DiscIds{"another-disc-with-the-same-cddb-", ids_.freedb}, folder_));
    EXPECT_TRUE(cachedTitles(DiscIds{ids_.musicBrainz, ids_.freedb}, folder_));
}

// Sheets typed by hand may use lower-case keywords, unquoted values and CRLF line ends. This one
// names no MusicBrainz ID, and that does not count as a mismatch.
TEST_F(TitleCache, AHandWrittenSheetIsRead) {
    write(folder_ + "/" + ids_.freedb + ".cue",
          "performer \"Me\"\r\nTITLE My Tape\r\nFILE x BINARY\r\n"
          "TRACK 01 AUDIO\r\n  TITLE \"Side A\"\r\n  INDEX 01 00:00:00\r\n"
          "TRACK 02 AUDIO\r\n  INDEX 01 00:20:00\r\n");
    const std::optional<CachedTitles> titles = cachedTitles(ids_, folder_);
    ASSERT_TRUE(titles);
    EXPECT_EQ(titles->title, "My Tape");
    EXPECT_EQ(titles->performer, "Me");
    // Track 2 has no TITLE and so gives no entry.
    ASSERT_EQ(titles->tracks.size(), 1u);
    EXPECT_EQ(titles->tracks[0].title, "Side A");
    // One the sheet reader refuses, or that is no file, has no titles.
    write(folder_ + "/" + ids_.freedb + ".cue", "TRACK 01 AUDIO\n");
    EXPECT_FALSE(cachedTitles(ids_, folder_));
    fs::remove(folder_ + "/" + ids_.freedb + ".cue");
    // On Linux a directory can be opened for reading, so a successful open alone does not prove
    // that there is a sheet.
    fs::create_directory(folder_ + "/" + ids_.freedb + ".cue");
    EXPECT_FALSE(cachedTitles(ids_, folder_));
}

TEST_F(TitleCache, WritingMakesPrivateFoldersAndReplacesAPlantedLink) {
    const std::string elsewhere = home_ + "/elsewhere";
    write(elsewhere, "precious\n");
    fs::create_directories(folder_);
    // The link sits on the very name storeTitles is about to use; writing through it would
    // overwrite the file outside the cache.
    fs::create_symlink(elsewhere, folder_ + "/" + ids_.musicBrainz + ".cue");
    ASSERT_TRUE(succeeded(storeTitles(folder_, ids_, "TITLE \"x\"\n")));
    EXPECT_EQ(read(elsewhere), "precious\n");
    EXPECT_FALSE(fs::is_symlink(folder_ + "/" + ids_.musicBrainz + ".cue"));
    EXPECT_EQ(read(folder_ + "/" + ids_.musicBrainz + ".cue"), "TITLE \"x\"\n");
    // A link read is no file of ours either.
    fs::remove(folder_ + "/" + ids_.freedb + ".cue");
    fs::create_symlink(folder_ + "/" + ids_.musicBrainz + ".cue",
                       folder_ + "/" + ids_.freedb + ".cue");
    EXPECT_FALSE(cachedTitles(DiscIds{"", ids_.freedb}, folder_));
    // No temporary file is left behind.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder_)) ++files;
    // The two entries are the sheet under the MusicBrainz ID and the link just planted under the
    // freedb ID; a leftover would be a third.
    EXPECT_EQ(files, 2);

    // Fresh folders are made 0700; a planted link for one of ours is refused.
    const std::string fresh = home_ + "/fresh";
    ASSERT_TRUE(succeeded(storeTitles(titleCacheFolder(fresh.c_str(), nullptr), ids_, "x\n")));
    for (const std::string& made : {fresh + "/tondel", fresh + "/tondel/discs"}) {
        struct stat info {};
        ASSERT_EQ(::stat(made.c_str(), &info), 0);
        // The mask drops the file type bits and leaves the permissions to compare.
        EXPECT_EQ(info.st_mode & 0777, 0700u) << made;
    }
    const std::string planted = home_ + "/planted";
    fs::create_directories(planted + "/tondel");
    fs::create_directories(home_ + "/target");
    fs::create_directory_symlink(home_ + "/target", planted + "/tondel/discs");
    const std::string refused =
        failureOf(storeTitles(titleCacheFolder(planted.c_str(), nullptr), ids_, "x\n"));
    EXPECT_TRUE(refused.starts_with("cannot open the title cache " + planted + "/tondel/discs: "))
        << refused;
    // An error alone would not prove that nothing was written through the link first, so the
    // target is checked too.
    EXPECT_TRUE(fs::is_empty(home_ + "/target"));
}

}  // namespace
}  // namespace tondel::platform
