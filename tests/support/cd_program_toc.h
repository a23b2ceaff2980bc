// A disc's table of contents as the program reads it from a virtual drive holding the disc:
// first and last track, lead-out, each track's start and kind, and where the Q sub-channel
// first shows the index-0 pause before it. Shared by the tables of CUE sheets and NRG images.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "cd/cd.h"
#include "platform/cdrom/virtual/virtual_drive.h"
#include "player/player.h"
#include "support/cd_recording_drive.h"

namespace tondel::testing {

struct Toc {
    int first = 0;
    int last = 0;
    RedBookAddress leadOut = 0;
    struct Track {
        RedBookAddress start;
        bool data;
        RedBookAddress pregap;  // where the Q sub-channel first shows index 0 of the track
    };
    std::vector<Track> tracks;
};

inline RedBookAddress msf(int m, int s, int f) {
    return static_cast<RedBookAddress>(m << 16 | s << 8 | f);
}

// The Q sub-channel's track and index at an absolute Red Book address.
inline std::pair<int, int> qAt(DriveState& drive, RedBookAddress at) {
    DiscInfo info;
    EXPECT_TRUE(CDPLAY(drive, at, 75));
    EXPECT_TRUE(CDAUQINFO(drive, info, 0));
    return {info.currentTrack, info.trackIndex};
}

// A track's pregap is found as the first frame, searching back from its start, still in
// index 0.
inline Toc programToc(platform::Disc disc) {
    std::int64_t nowMs = 0;
    platform::VirtualDrive virtualDrive([&] { return nowMs; }, std::move(disc));
    CdMachine cd(&virtualDrive);
    DriveState drive{4};
    DiscInfo info;
    PlayerState state;
    Toc toc;
    CDDKINFO(drive, info, state);
    toc.first = info.firstTrack;
    toc.last = info.lastTrack;
    toc.leadOut = info.leadOut;
    for (int t = info.firstTrack; t <= info.lastTrack; ++t) {
        TrackEntry entry;
        EXPECT_TRUE(CDTKINFO(drive, t, entry));
        const auto startFrame = *platform::redBookFrame(entry.start);
        std::int64_t pregap = startFrame;
        if (t > info.firstTrack) {
            while (qAt(drive, platform::redBookAddress(pregap - 1)) == std::pair{t, 0}) --pregap;
        }
        toc.tracks.push_back({entry.start, entry.dataTrack, platform::redBookAddress(pregap)});
    }
    return toc;
}

inline void expectToc(const Toc& toc, const Toc& expected) {
    EXPECT_EQ(toc.first, expected.first);
    EXPECT_EQ(toc.last, expected.last);
    EXPECT_EQ(toc.leadOut, expected.leadOut);
    ASSERT_EQ(toc.tracks.size(), expected.tracks.size());
    for (std::size_t i = 0; i < toc.tracks.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(toc.tracks[i].start, expected.tracks[i].start);
        EXPECT_EQ(toc.tracks[i].data, expected.tracks[i].data);
        EXPECT_EQ(toc.tracks[i].pregap, expected.tracks[i].pregap);
    }
}

}  // namespace tondel::testing
