// The moments every reply of the drive's process ends with: they survive the reply's
// encoding for every kind of request, a reply without them (a drive of an older build) or
// with words that make no sense as moments reads as none.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <optional>

#include "platform/drive_protocol/drive_moments.h"

namespace {

using namespace tondel::platform;

std::optional<DriveMoments> throughTheSocket(const Message& reply, MessageKind request) {
    const auto back = decodeMessage(encodeMessage(reply));
    EXPECT_TRUE(back.ok());
    return back ? readMoments(*back, request) : std::nullopt;
}

TEST(DriveMoments, EndEveryReplyAndComeBackAsSent) {
    DriveMoments playing;
    playing.playing = true;
    playing.status = 0x212;
    playing.eventMs = 4321;
    playing.stepMs = 0;
    playing.play = PlayAnchor{54'000, -1200, 56'250};
    playing.steady = true;
    playing.mediaChanges = 3;
    DriveMoments settled;  // stopped: no event, no step, no play
    settled.mediaChanges = std::uint64_t{1} << 40;
    using K = MessageKind;
    for (const MessageKind kind : {K::DeviceStatus, K::DiskInfo, K::TrackInfo, K::QChannel,
                                   K::AudioStatus, K::Play, K::Eject, K::PortRead, K::PanelStatus,
                                   K::PanelInsert, K::Off, K::Hello, K::SwitchAudio}) {
        for (const DriveMoments* sent : {&playing, &settled}) {
            // A failure carries no values: they are filled in before the moments.
            Message reply = makeMessage(K::Reply, {0x0C, sent->playing});
            ASSERT_TRUE(appendMoments(reply, kind, *sent)) << static_cast<int>(kind);
            const std::optional<DriveMoments> back = throughTheSocket(reply, kind);
            ASSERT_TRUE(back.has_value()) << static_cast<int>(kind);
            EXPECT_EQ(back->playing, sent->playing);
            EXPECT_EQ(back->status, sent->status);
            EXPECT_EQ(back->eventMs, sent->eventMs);
            EXPECT_EQ(back->stepMs, sent->stepMs);
            EXPECT_EQ(back->steady, sent->steady);
            EXPECT_EQ(back->mediaChanges, sent->mediaChanges);
            ASSERT_EQ(back->play.has_value(), sent->play.has_value());
            if (sent->play) {
                EXPECT_EQ(back->play->frame, sent->play->frame);
                EXPECT_EQ(back->play->ms, sent->play->ms);
                EXPECT_EQ(back->play->endFrame, sent->play->endFrame);
            }
        }
    }
}

TEST(DriveMoments, AReplyWithoutThemOrWithNonsenseReadsAsNone) {
    // A Q-channel reply as a drive of the build before sent it: head and values only.
    const Message older = makeMessage(MessageKind::Reply, {0, 1, 0x01, 0x02, 0x01, 0x0203, 0x1234});
    EXPECT_FALSE(readMoments(older, MessageKind::QChannel).has_value());

    DriveMoments good;
    good.play = PlayAnchor{1000, -10, 2000};
    Message reply = makeMessage(MessageKind::Reply, {0, 1});
    ASSERT_TRUE(appendMoments(reply, MessageKind::DeviceStatus, good));
    ASSERT_TRUE(readMoments(reply, MessageKind::DeviceStatus).has_value());
    // Read as the reply of another request, the moments would start elsewhere.
    EXPECT_FALSE(readMoments(reply, MessageKind::QChannel).has_value());

    // The build before sent no word on steadiness: its moments read, as a drive not steady.
    Message shorter = reply;
    --shorter.wordCount;
    const std::optional<DriveMoments> before = readMoments(shorter, MessageKind::DeviceStatus);
    ASSERT_TRUE(before.has_value());
    EXPECT_FALSE(before->steady);
    ASSERT_TRUE(before->play.has_value());
    EXPECT_EQ(before->play->endFrame, 2000);

    const std::size_t at = kReplyHead + replyValueCount(MessageKind::DeviceStatus);
    struct Case {
        const char* what;
        std::size_t word;
        std::int64_t value;
    };
    const Case cases[] = {
        {"a negative status", 0, -2},         {"a status beyond 32 bits", 0, std::int64_t{1} << 32},
        {"an event delay of -5", 1, -5},      {"a step delay of days", 2, std::int64_t{1} << 40},
        {"a negative anchor frame", 3, -7},   {"an anchor in the future", 4, -1},
        {"an end before the anchor", 5, 999}, {"a negative steadiness", 6, -1},
    };
    for (const Case& c : cases) {
        Message bad = reply;
        bad.words[at + c.word] = c.value;
        EXPECT_FALSE(readMoments(bad, MessageKind::DeviceStatus).has_value()) << c.what;
    }
}

}  // namespace
