// Disc IDs: the tables of contents handed to libdiscid for each database, and the IDs of a
// disc whose IDs a drive reported.
#include <gtest/gtest.h>

#include "platform/cdrom/disc/disc_ids.h"
#include "platform/cdrom/virtual/builtin_discs.h"

namespace tondel::platform {
namespace {

// A 12-track disc as a drive reported it, with the IDs both services gave for it.
Disc twelveTrackDisc() {
    Disc disc;
    for (std::int64_t start :
         {150, 11040, 23089, 39169, 53476, 71528, 90501, 104785, 121981, 143657, 158280, 172839}) {
        DiscTrack track;
        track.start = start;
        disc.tracks.push_back(track);
    }
    disc.leadOut = 192357;
    return disc;
}

TEST(DiscIds, AReportedDiscHasTheIdsTheServicesGaveIt) {
    std::optional<DiscIds> ids = discIds(twelveTrackDisc());
#ifdef TONDEL_HAVE_DISCID
    ASSERT_TRUE(ids);
    EXPECT_EQ(ids->musicBrainz, "Zu_tQ7K_EBKJtpLD0jNanb5TIHs-");
    EXPECT_EQ(ids->freedb, "860a020c");
#else
    EXPECT_FALSE(ids);
#endif
}

TEST(DiscIds, MusicBrainzLeavesOutTrailingDataTracksAndTheirSession) {
    Disc enhanced = *builtInDisc("enhanced");  // tracks 1-4 audio, 5 data at 15:20:00
    std::optional<DatabaseToc> audio = musicBrainzToc(enhanced);
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->lastTrack, 4);
    EXPECT_EQ(audio->offsets[0], msfFrames(15, 20, 0) - kSessionGapFrames);
    EXPECT_EQ(audio->offsets[5], 0);

    std::optional<DatabaseToc> all = freedbToc(enhanced);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->lastTrack, 5);
    EXPECT_EQ(all->offsets[0], msfFrames(25, 0, 0));
    EXPECT_EQ(all->offsets[5], msfFrames(15, 20, 0));
}

TEST(DiscIds, ALeadingDataTrackStaysInBothAndADataDiscHasNoMusicBrainzId) {
    Disc mixed = *builtInDisc("mixed");  // track 1 data, 2-6 audio
    std::optional<DatabaseToc> audio = musicBrainzToc(mixed);
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->firstTrack, 1);
    EXPECT_EQ(audio->lastTrack, 6);
    EXPECT_EQ(audio->offsets[0], mixed.leadOut);

    Disc data = *builtInDisc("data");
    EXPECT_FALSE(musicBrainzToc(data));
    EXPECT_FALSE(discIds(data));
    EXPECT_FALSE(discIds(Disc{}));
}

}  // namespace
}  // namespace tondel::platform
