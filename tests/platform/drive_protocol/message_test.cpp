// The drive socket's message codec: every kind survives a round trip, and the decoder
// refuses what its kind's shape does not allow, with a reason.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/drive_protocol/message.h"

namespace {

using namespace tondel::platform;

std::vector<std::uint8_t> bytesOf(const Message& message) {
    return encodeMessage(message);
}

// The messages sit at the edges of what may be sent: a text of kMaxText, the largest and smallest
// words, negative words, a newline in the text, and kinds with neither words nor text.
TEST(DriveMessage, EveryShapeRoundTrips) {
    const std::vector<Message> messages = {
        makeMessage(MessageKind::DeviceStatus),
        makeMessage(MessageKind::TrackInfo, {12}),
        makeMessage(MessageKind::Play, {150, -1}),
        makeMessage(MessageKind::PortWrite, {5, 0xFF}),
        makeMessage(MessageKind::PanelInsert, {}, std::string(kMaxText, 'x')),
        makeMessage(MessageKind::Reply, {INT64_MIN, INT64_MAX, 0, 1, 2, 3, 4, 5}, "a\nb"),
        makeMessage(MessageKind::Leaving),
        makeMessage(MessageKind::Transport, {6, -15000}),
        makeMessage(MessageKind::Press, {'P'}),
    };
    for (const Message& message : messages) {
        const std::vector<std::uint8_t> bytes = bytesOf(message);
        // The encoder refuses by returning nothing, so a refusal is caught here rather than as a
        // puzzling decode failure.
        ASSERT_FALSE(bytes.empty());
        const auto back = decodeMessage(bytes);
        ASSERT_TRUE(back.ok());
        EXPECT_EQ(back->kind, message.kind);
        ASSERT_EQ(back->wordCount, message.wordCount);
        for (std::size_t i = 0; i < message.wordCount; ++i) {
            EXPECT_EQ(back->words[i], message.words[i]);
        }
        EXPECT_EQ(back->text, message.text);
    }
}

TEST(DriveMessage, TheLayoutIsLittleEndianAfterAFourByteHeader) {
    const std::vector<std::uint8_t> bytes =
        bytesOf(makeMessage(MessageKind::Reply, {0x0102030405060708}, "hi"));
    // Kind 64, one word, then the text's length 2 as two bytes, low one first. The word follows
    // with its lowest byte, 8, in front, and the text ends the 14 bytes without a NUL.
    const std::vector<std::uint8_t> expected = {64, 1, 2, 0, 8, 7, 6, 5, 4, 3, 2, 1, 'h', 'i'};
    EXPECT_EQ(bytes, expected);
}

TEST(DriveMessage, MisshapenDatagramsAreRefusedWithAReason) {
    const std::vector<std::uint8_t> track = bytesOf(makeMessage(MessageKind::TrackInfo, {3}));
    std::vector<std::uint8_t> oneShort(track.begin(), track.end() - 1);
    std::vector<std::uint8_t> oneLong = track;
    oneLong.push_back(0);
    std::vector<std::uint8_t> noWord = {static_cast<std::uint8_t>(MessageKind::TrackInfo), 0, 0, 0};
    std::vector<std::uint8_t> textOnStatus = {1, 0, 1, 0, 'x'};
    std::vector<std::uint8_t> nul = bytesOf(makeMessage(MessageKind::PanelInsert, {}, "ab"));
    nul.back() = 0;
    // A Reply with no words would be refused for its counts as well; the expected reason shows
    // that the size is looked at first.
    std::vector<std::uint8_t> oversized(kMaxMessageBytes + 1, 0);
    oversized[0] = static_cast<std::uint8_t>(MessageKind::Reply);
    // Header and length agree here, 4 + 17 * 8 = 140 bytes, so that the count is the only thing to
    // refuse. textTooLong is made the same way.
    std::vector<std::uint8_t> tooManyWords(kHeaderBytes + (kMaxWords + 1) * 8, 0);
    tooManyWords[0] = static_cast<std::uint8_t>(MessageKind::Reply);
    tooManyWords[1] = kMaxWords + 1;
    std::vector<std::uint8_t> textTooLong(kHeaderBytes + kMaxText + 1, 'x');
    textTooLong[0] = static_cast<std::uint8_t>(MessageKind::PanelInsert);
    textTooLong[1] = 0;
    // The text length is split over two header bytes, low byte first, as in the layout test: a
    // length of 300 would be 44 and then 1.
    textTooLong[2] = static_cast<std::uint8_t>((kMaxText + 1) & 0xFF);
    textTooLong[3] = static_cast<std::uint8_t>((kMaxText + 1) >> 8);

    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* why;
    };
    // Kind 20 comes with one word and the matching length, so only its number can be refused.
    const Case cases[] = {
        {"empty", {}, "short message"},
        {"three bytes", {1, 0, 0}, "short message"},
        {"oversized", oversized, "oversized message"},
        {"kind 0", {0, 0, 0, 0}, "unknown message kind"},
        {"kind 20, no longer asked", {20, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "unknown message kind"},
        {"kind 63", {63, 0, 0, 0}, "unknown message kind"},
        {"kind 255", {255, 0, 0, 0}, "unknown message kind"},
        {"a word missing from the count", noWord, "bad counts for the message kind"},
        {"text on a kind without", textOnStatus, "bad counts for the message kind"},
        {"seventeen words", tooManyWords, "bad counts for the message kind"},
        {"text too long", textTooLong, "bad counts for the message kind"},
        {"one byte short", oneShort, "bad message length"},
        {"one byte long", oneLong, "bad message length"},
        {"NUL in the text", nul, "NUL in message text"},
    };
    for (const Case& c : cases) {
        const auto decoded = decodeMessage(c.bytes);
        ASSERT_FALSE(decoded.ok()) << c.what;
        EXPECT_EQ(decoded.error(), c.why) << c.what;
    }
}

// The encoder holds messages to their kind's shape as the decoder does, but gives no reason: an
// empty vector is the whole refusal. Play takes two words and gets one, Eject takes no text.
TEST(DriveMessage, EncodingRefusesAMessageItsKindDoesNotAllow) {
    Message noWords = makeMessage(MessageKind::Play, {1});
    Message reply = makeMessage(MessageKind::Reply);  // a reply says how it went: 1 word at least
    Message text = makeMessage(MessageKind::Eject, {}, "x");
    // The length 3 is given because a plain literal would end at its NUL and leave only the a, a
    // text that may be sent.
    Message nul = makeMessage(MessageKind::PanelInsert, {}, std::string("a\0b", 3));
    Message unknown = makeMessage(static_cast<MessageKind>(99));
    for (const Message* message : {&noWords, &reply, &text, &nul, &unknown}) {
        EXPECT_TRUE(encodeMessage(*message).empty());
    }
}

}  // namespace
