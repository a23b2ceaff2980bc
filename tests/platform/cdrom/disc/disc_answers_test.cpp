// A Q-channel answer moved on to a later frame, as the player works one out between its
// drive's events: within a track and index it must be what the drive answers at that frame,
// counting down inside a pregap, on every built-in disc.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/cdrom/disc/disc.h"
#include "platform/cdrom/disc/disc_answers.h"
#include "platform/cdrom/virtual/builtin_discs.h"

namespace {

using namespace tondel::platform;

bool sameRegion(const Disc& disc, std::int64_t a, std::int64_t b) {
    const SubchannelPosition x = locate(disc, a), y = locate(disc, b);
    return x.track == y.track && x.index == y.index;
}

TEST(DiscAnswers, AQChannelMovedOnIsTheOneAtThatFrame) {
    for (const std::string_view name : builtInDiscNames()) {
        const Disc disc = *builtInDisc(name);
        int compared = 0;
        for (std::int64_t from = 0; from < disc.leadOut; from += 149) {
            const QChannelInfo at = qChannelAt(disc, from);
            for (const std::int64_t ahead : {1, 74, 75, 149, 4500}) {
                const std::int64_t to = from + ahead;
                if (to >= disc.leadOut || !sameRegion(disc, from, to)) continue;
                const QChannelInfo moved = qChannelMovedTo(at, to);
                const QChannelInfo there = qChannelAt(disc, to);
                const std::string where = std::string(name) + " from " + std::to_string(from) +
                                          " to " + std::to_string(to);
                ASSERT_EQ(moved.controlAdr, there.controlAdr) << where;
                ASSERT_EQ(moved.track, there.track) << where;
                ASSERT_EQ(moved.index, there.index) << where;
                ASSERT_EQ(moved.trackTime.minute, there.trackTime.minute) << where;
                ASSERT_EQ(moved.trackTime.second, there.trackTime.second) << where;
                ASSERT_EQ(moved.trackTime.frame, there.trackTime.frame) << where;
                ASSERT_EQ(moved.discTime.minute, there.discTime.minute) << where;
                ASSERT_EQ(moved.discTime.second, there.discTime.second) << where;
                ASSERT_EQ(moved.discTime.frame, there.discTime.frame) << where;
                ++compared;
            }
        }
        EXPECT_GT(compared, 100) << name;
    }
}

}  // namespace
