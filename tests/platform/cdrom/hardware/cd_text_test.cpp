// Disc text from hardware drives, the parts that need no drive: the text made fit for the
// terminal and the bus, the locale's language, CD-Text packs read into a block's strings
// and packed again, and the sub-channel's codes checked.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/cdrom/hardware/cd_text.h"
#include "platform/cdrom/hardware/cd_text_packs.h"
#include "platform/cdrom/hardware/disc_codes.h"

namespace tondel::platform {
namespace {

TEST(DiscText, CleaningLeavesValidUtf8WithoutControls) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"Caf\u00e9 \u65e5\u672c", "Caf\u00e9 \u65e5\u672c"},
        {"  padded  ", "padded"},
        {"a\tb", "a b"},
        {"esc\x1b[2Jape\x07", "esc[2Jape"},
        {"c1\xc2\x9b"
         "2J",
         "c12J"},                                                // U+009B, a one-character CSI
        {"bad\xff!", "bad\ufffd!"},                              // no UTF-8 lead byte
        {"over\xc0\xaflong", "over\ufffd\ufffdlong"},            // an overlong '/'
        {"sur\xed\xa0\x80", "sur\ufffd\ufffd\ufffd"},            // a surrogate
        {"cut\xe2\x82", "cut\ufffd\ufffd"},                      // a sequence cut short
        {"big\xf4\x90\x80\x80", "big\ufffd\ufffd\ufffd\ufffd"},  // beyond U+10FFFF
        {"\x01\x02", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(cleanDiscText(c.in), c.out) << c.in;
}

TEST(DiscText, TheLocalesLanguageComesAsTheMessagesAskIt) {
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        std::string language;
    };
    const Case cases[] = {
        {nullptr, nullptr, "de_DE.UTF-8", "de"}, {"", "fr_FR", "de_DE.UTF-8", "fr"},
        {"ja_JP.eucJP", "fr_FR", "de_DE", "ja"}, {nullptr, nullptr, "sv_SE@euro", "sv"},
        {nullptr, nullptr, "C.UTF-8", ""},       {"POSIX", nullptr, "de_DE", ""},
        {nullptr, nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(localeLanguage(c.lcAll, c.lcMessages, c.lang), c.language)
            << (c.lang != nullptr ? c.lang : "(no LANG)");
    }
}

// A pack of block 0 with `text` (up to 12 bytes) for `track`, starting at `position`, the
// next sequence number (libcdio wants them), its
// CRC-16 (x^16 + x^12 + x^5 + 1, inverted) right unless `damaged`.
void addPack(std::vector<std::uint8_t>& packs, int type, int track, int position,
             const std::string& text, int flags = 0, bool damaged = false) {
    std::array<std::uint8_t, 18> pack{
        static_cast<std::uint8_t>(type), static_cast<std::uint8_t>(track),
        static_cast<std::uint8_t>(packs.size() / 18), static_cast<std::uint8_t>(flags | position)};
    for (std::size_t i = 0; i < text.size() && i < 12; ++i) pack[4 + i] = text[i];
    std::uint16_t crc = 0;
    for (std::size_t i = 0; i < 16; ++i) {
        crc ^= static_cast<std::uint16_t>(pack[i] << 8);
        for (int bit = 0; bit < 8; ++bit) {
            crc = static_cast<std::uint16_t>((crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021 : crc << 1);
        }
    }
    crc = static_cast<std::uint16_t>(~crc ^ (damaged ? 1 : 0));
    pack[16] = static_cast<std::uint8_t>(crc >> 8);
    pack[17] = static_cast<std::uint8_t>(crc & 0xFF);
    packs.insert(packs.end(), pack.begin(), pack.end());
}

TEST(DiscText, PacksReadIntoEachTracksString) {
    std::vector<std::uint8_t> packs;
    // "Album", track 1 "A long title" across two packs, track 2 the same (a tab), track 3
    // none, track 4 "End".
    addPack(packs, 0x80, 0, 0, std::string("Album\0A long", 12));
    addPack(packs, 0x80, 1, 6, std::string(" title\0\t\0\0En", 12));
    addPack(packs, 0x80, 4, 0, std::string("d\0", 2));
    // A performer pack whose string began in a pack that did not arrive, and a damaged one.
    addPack(packs, 0x81, 2, 4, std::string("tail\0Four\0", 10));
    addPack(packs, 0x82, 1, 0, std::string("Writer\0", 7), 0, true);
    const std::optional<TextBlock> block = readTextBlock(packs, 0);
    ASSERT_TRUE(block);
    const auto field = [&](int type, int track) {
        const auto found = block->fields.find({type, track});
        return found == block->fields.end() ? std::string("(none)") : found->second;
    };
    EXPECT_EQ(field(0x80, 0), "Album");
    EXPECT_EQ(field(0x80, 1), "A long title");
    EXPECT_EQ(field(0x80, 2), "A long title");
    EXPECT_EQ(field(0x80, 3), "(none)");
    EXPECT_EQ(field(0x80, 4), "End");
    EXPECT_EQ(field(0x81, 2), "(none)");
    EXPECT_EQ(field(0x81, 3), "Four");
    EXPECT_EQ(field(0x82, 1), "(none)");
    EXPECT_EQ(block->lastTrack, 4);
    EXPECT_FALSE(readTextBlock(packs, 1));

    // Packed alone, they read back the same, and the empty one keeps its place.
    const std::optional<TextBlock> again = readTextBlock(packedAlone(*block), 0);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->fields.at({0x80, 4}), "End");
    EXPECT_EQ(again->fields.at({0x80, 3}), " ");
    EXPECT_EQ(again->fields.at({0x81, 3}), "Four");
}

TEST(DiscText, DoubleBytePacksEndAtTwoNulsOnACharacterBoundary) {
    std::vector<std::uint8_t> packs;
    // "\x82\xa0" then "\x00\x41"-like bytes inside a character must not end the string.
    addPack(packs, 0x80, 0, 0, std::string("\x82\xa0\x88\x00\x00\x00\x82\xa2\x00\x00", 10), 0x80);
    const std::optional<TextBlock> block = readTextBlock(packs, 0);
    ASSERT_TRUE(block);
    EXPECT_TRUE(block->doubleByte);
    EXPECT_EQ(block->fields.at({0x80, 0}), std::string("\x82\xa0\x88\x00", 4));
    EXPECT_EQ(block->fields.at({0x80, 1}), "\x82\xa2");
}

#ifdef TONDEL_HAVE_CDIO
// A disc whose first track is 3 (the second of a set, say): after the album's string come
// track 3's, and libcdio, given the packs again from track 1, names the right tracks.
TEST(DiscText, ADiscFromTrackThreeKeepsItsTitlesInPlace) {
    std::vector<std::uint8_t> packs;
    addPack(packs, 0x80, 0, 0, std::string("Set\0Three\0Fo", 12));
    addPack(packs, 0x80, 4, 2, std::string("ur\0", 3));
    std::array<std::uint8_t, 36> info{};
    info[1] = 3;
    info[2] = 4;
    info[4] = 2;
    info[19] = 3;
    info[20] = 4;
    info[28] = 0x09;
    for (int i = 0; i < 3; ++i) {
        addPack(
            packs, 0x8F, i, 0,
            std::string(reinterpret_cast<const char*>(info.data()) + std::ptrdiff_t{12} * i, 12));
    }
    Disc disc;
    disc.firstTrack = 3;
    disc.tracks.resize(2);
    applyCdText(packs, "en", disc);
    EXPECT_EQ(disc.title, "Set");
    EXPECT_EQ(disc.tracks[0].title, "Three");
    EXPECT_EQ(disc.tracks[1].title, "Four");
}
#endif

TEST(DiscCodes, WhatCannotBeRightIsTakenOut) {
    const std::string escaped = std::string("USAB\x1b") + "1200006";
    DiscCodes read{"4006381333931",
                   {"DEABC1200001", "deabc1200002", "DEABC12000", "GBXYZ9900009", "GBXYZ9900009",
                    escaped, ""}};
    DiscCodes checked = checkedCodes(read);
    EXPECT_EQ(checked.catalog, "4006381333931");
    EXPECT_EQ(checked.isrc, (std::vector<std::string>{"DEABC1200001", "", "", "", "", "", ""}));
    for (const char* catalog : {"0000000000000", "400638133393", "40063813339X1"}) {
        EXPECT_EQ(checkedCodes({catalog, {}}).catalog, "") << catalog;
    }
}

}  // namespace
}  // namespace tondel::platform
