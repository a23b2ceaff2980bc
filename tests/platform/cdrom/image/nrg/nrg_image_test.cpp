// NRG images the tests write, opened through libcdio: a table of images with the TOC the
// program reads from the drive holding each (both footers, track at once and disc at once,
// a mixed data + audio disc); the sectors their audio reads; and a table of bad files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <functional>

#include "platform/cdrom/open_disc.h"
#include "support/cd_program_toc.h"
#include "support/image_files.h"
#include "support/nrg_files.h"
#include "support/result_check.h"

namespace tondel {
namespace {

using testing::expectToc;
using testing::failureOf;
using testing::ImageFolder;
using testing::knownPcm;
using testing::msf;
using testing::NrgFooter;
using testing::NrgLayout;
using testing::NrgTrack;
using testing::NrgWriter;
using testing::Toc;
using Bytes = std::vector<std::uint8_t>;

// Builds NRG images in memory with NrgWriter, writes them to a folder, opens them through openDisc
// and compares the result with tables worked out by hand. The good images share the same few
// tracks, whose lengths fix the expected TOCs and sector numbers. Sectors are read through
// disc.audio and matched against PCM made again from the same file number and position. Bad images
// are either a valid one with some bytes overwritten or a hand-made chunk list behind ten sectors
// of audio, and each must give its exact error.
constexpr std::size_t kSector = 2352;

// Three audio tracks of 4, 2 and 1 s; on a disc at once, tracks 2 and 3 have 1 and 2 s of
// index 0 stored before them.
std::vector<NrgTrack> audioTracks() {
    // The index-0 areas use file numbers 7 and 8, so their samples cannot be mistaken for a
    // track's own. Without those areas the tracks add up to 300 + 150 + 75 = 525 sectors, the
    // figure the bad-image test uses to find the chunks.
    return {{false, knownPcm(1, 300), {}},
            {false, knownPcm(2, 150), knownPcm(7, 75)},
            {false, knownPcm(3, 75), knownPcm(8, 150)}};
}

// A data track of 400 sectors, then two audio tracks.
std::vector<NrgTrack> mixedTracks() {
    // The data track holds 2048 bytes a sector, not 2352. Its 0x5A filling would show if a read
    // gave it out instead of silence.
    return {{true, Bytes(2048 * 400, 0x5A), {}},
            {false, knownPcm(2, 150), {}},
            {false, knownPcm(3, 75), {}}};
}

// Failure is thrown because a function that returns a value cannot use ASSERT macros; gtest
// reports the exception as a failure of the calling test.
platform::Disc openImage(const ImageFolder& folder, const std::string& name, const Bytes& bytes) {
    folder.write(name, bytes);
    platform::OpenedDisc opened = platform::openDisc(folder / name);
    if (!opened.ok()) throw std::runtime_error(opened.error());
    return **std::move(opened);
}

// One row of the TOC table: how to write the image, and what the program must then read from the
// drive.
struct ImageCase {
    const char* what;
    NrgFooter footer;
    NrgLayout layout;
    std::vector<NrgTrack> tracks;
    Toc expected;
};

// Track at once: 2 s of gap, not stored, before tracks 2 and 3; the drive's usual 2 s of
// index 0 before an audio track. Disc at once: the INDEX 00 the image records.
TEST(NrgImage, EachImageGivesTheProgramItsToc) {
    // Fields are first track, last track and lead-out, then each track's start, data flag and
    // index-0 start. Track 1 runs from 0:02 to 0:06, a 2 s gap puts track 2 at 0:08, its 2 s end
    // at 0:10, and another gap puts track 3 at 0:12 and the lead-out at 0:13.
    const Toc trackAtOnce = {1,
                             3,
                             msf(0, 13, 0),
                             {{msf(0, 2, 0), false, msf(0, 2, 0)},
                              {msf(0, 8, 0), false, msf(0, 6, 0)},
                              {msf(0, 12, 0), false, msf(0, 10, 0)}}};
    // The stored areas take the place of the gaps: track 1 ends at 0:06, 1 s of index 0 puts track
    // 2 at 0:07, it ends at 0:09, and 2 s more put track 3 at 0:11.
    const Toc discAtOnce = {1,
                            3,
                            msf(0, 12, 0),
                            {{msf(0, 2, 0), false, msf(0, 2, 0)},
                             {msf(0, 7, 0), false, msf(0, 6, 0)},
                             {msf(0, 11, 0), false, msf(0, 9, 0)}}};
    // 400 data sectors are 5 s and 25 frames, so the data ends at 0:07:25 and every later time
    // keeps those 25 frames.
    const Toc mixed = {1,
                       3,
                       msf(0, 14, 25),
                       {{msf(0, 2, 0), true, msf(0, 2, 0)},
                        {msf(0, 9, 25), false, msf(0, 7, 25)},
                        {msf(0, 13, 25), false, msf(0, 11, 25)}}};
    const ImageCase cases[] = {
        {"NERO footer, ETNF", NrgFooter::Nero, NrgLayout::TrackAtOnce, audioTracks(), trackAtOnce},
        {"NER5 footer, ETN2", NrgFooter::Ner5, NrgLayout::TrackAtOnce, audioTracks(), trackAtOnce},
        {"NERO footer, CUEX and DAOI", NrgFooter::Nero, NrgLayout::DiscAtOnce, audioTracks(),
         discAtOnce},
        {"NER5 footer, CUEX and DAOX", NrgFooter::Ner5, NrgLayout::DiscAtOnce, audioTracks(),
         discAtOnce},
        {"mixed data + audio, ETNF", NrgFooter::Nero, NrgLayout::TrackAtOnce, mixedTracks(), mixed},
        {"mixed data + audio, ETN2", NrgFooter::Ner5, NrgLayout::TrackAtOnce, mixedTracks(), mixed},
    };
    ImageFolder folder;
    for (const ImageCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes bytes = NrgWriter(c.footer, c.layout).image(c.tracks);
        // The temporary disc is gone at the end of this statement, before the next case rewrites
        // disc.nrg.
        expectToc(testing::programToc(openImage(folder, "disc.nrg", bytes)), c.expected);
    }
}

Bytes readSectors(const platform::Disc& disc, std::int64_t sector, int count, bool* ok = nullptr) {
    // Filled with 0xEE so that a read which leaves the buffer alone cannot pass for silence.
    Bytes out(static_cast<std::size_t>(count) * kSector, 0xEE);
    const bool read = disc.audio->read(sector, out);
    if (ok != nullptr) *ok = read;
    return out;
}

Bytes pcmSectors(int file, std::int64_t first, int count) {
    // Made from sector 0 and then trimmed, because a sample's value depends on its place in the
    // file.
    const Bytes all = knownPcm(file, first + count);
    return {all.begin() + static_cast<std::ptrdiff_t>(first * kSector), all.end()};
}

// Gives the expected bytes of a read that crosses from one area into the next.
Bytes join(const Bytes& a, const Bytes& b) {
    Bytes all = a;
    all.insert(all.end(), b.begin(), b.end());
    return all;
}

bool silent(const Bytes& bytes) {
    return std::ranges::all_of(bytes, [](std::uint8_t b) { return b == 0; });
}

// Flags the middle track only, so a flag applied to the whole disc or to a neighbour would show.
TEST(NrgImage, ATrackFlaggedAsPreEmphasisedIsMarkedAndOnlyIt) {
    ImageFolder folder;
    std::vector<NrgTrack> tracks = audioTracks();
    tracks[1].preEmphasis = true;
    const platform::Disc disc = openImage(
        folder, "dao.nrg", NrgWriter(NrgFooter::Ner5, NrgLayout::DiscAtOnce).image(tracks));
    ASSERT_EQ(disc.tracks.size(), 3u);
    EXPECT_FALSE(disc.tracks[0].preEmphasis);
    EXPECT_TRUE(disc.tracks[1].preEmphasis);
    EXPECT_FALSE(disc.tracks[2].preEmphasis);
}

TEST(NrgImage, DiscAtOnceSectorsIncludeTheStoredIndexZeroAreas) {
    ImageFolder folder;
    const platform::Disc disc = openImage(
        folder, "dao.nrg", NrgWriter(NrgFooter::Ner5, NrgLayout::DiscAtOnce).image(audioTracks()));
    // Sectors 148 and 149 come just before track 1's start at 150 and must read as zeros.
    EXPECT_TRUE(silent(readSectors(disc, 148, 2)));  // before track 1
    EXPECT_EQ(readSectors(disc, 150, 2), pcmSectors(1, 0, 2));
    // Track 1's end, then track 2's index-0 area and its INDEX 01.
    EXPECT_EQ(readSectors(disc, 448, 4), join(pcmSectors(1, 298, 2), pcmSectors(7, 0, 2)));
    // Track 2's index-0 area covers sectors 450 to 524, so this pair is its last sector and the
    // first of INDEX 01 at 525.
    EXPECT_EQ(readSectors(disc, 524, 2), join(pcmSectors(7, 74, 1), pcmSectors(2, 0, 1)));
    // Track 3's last sector, then the lead-out's silence.
    EXPECT_EQ(readSectors(disc, 899, 2), join(pcmSectors(3, 74, 1), Bytes(kSector, 0)));
}

TEST(NrgImage, TrackAtOnceGapsAndDataTracksReadAsSilence) {
    ImageFolder folder;
    const platform::Disc audio = openImage(
        folder, "tao.nrg", NrgWriter(NrgFooter::Nero, NrgLayout::TrackAtOnce).image(audioTracks()));
    // Sector 449 is the last of track 1, and 450 the first of a 150-sector gap that the image does
    // not store.
    EXPECT_EQ(readSectors(audio, 449, 2), join(pcmSectors(1, 299, 1), Bytes(kSector, 0)));
    EXPECT_TRUE(silent(readSectors(audio, 451, 148)));
    // The gap ends at 599 and track 2 begins at 600. Were the gap left out of the sector
    // arithmetic, samples from the wrong place would appear here.
    EXPECT_EQ(readSectors(audio, 599, 3), join(Bytes(kSector, 0), pcmSectors(2, 0, 2)));
    EXPECT_EQ(readSectors(audio, 900, 1), pcmSectors(3, 0, 1));

    const platform::Disc mixed =
        openImage(folder, "mixed.nrg",
                  NrgWriter(NrgFooter::Ner5, NrgLayout::TrackAtOnce).image(mixedTracks()));
    EXPECT_TRUE(silent(readSectors(mixed, 150, 400)));  // the data track, then the gap
    // Data fills 150 to 549 and the gap 550 to 699, so track 2's first sample is at 700. Its place
    // in the file follows 2048-byte sectors, so counting 2352 for each would miss it.
    EXPECT_EQ(readSectors(mixed, 699, 3), join(Bytes(kSector, 0), pcmSectors(2, 0, 2)));
}

TEST(NrgImage, CdTextNamesTheDiscAndItsTracks) {
    ImageFolder folder;
    // The first entry is for the disc and the rest are for tracks 1 to 3. Track 2's empty strings
    // check that a track without text does not take its neighbour's.
    const std::vector<testing::NrgText> text = {
        {"Made Here", "The Testers"},
        {"First Song", "The Testers"},
        {"", ""},
        {"A Third Song With A Long Name", "Somebody Else Entirely"}};
    for (const NrgLayout layout : {NrgLayout::TrackAtOnce, NrgLayout::DiscAtOnce}) {
        const platform::Disc disc = openImage(
            folder, "text.nrg", NrgWriter(NrgFooter::Ner5, layout).image(audioTracks(), text));
        EXPECT_EQ(disc.title, "Made Here");
        EXPECT_EQ(disc.performer, "The Testers");
        ASSERT_EQ(disc.tracks.size(), 3u);
        EXPECT_EQ(disc.tracks[0].title, "First Song");
        EXPECT_EQ(disc.tracks[0].performer, "The Testers");
        EXPECT_EQ(disc.tracks[1].title, "");
        EXPECT_EQ(disc.tracks[2].title, "A Third Song With A Long Name");
        EXPECT_EQ(disc.tracks[2].performer, "Somebody Else Entirely");
    }
    // An image written without text must give empty names rather than fail to open.
    const platform::Disc plain =
        openImage(folder, "plain.nrg",
                  NrgWriter(NrgFooter::Nero, NrgLayout::TrackAtOnce).image(audioTracks()));
    EXPECT_EQ(plain.title, "");
    EXPECT_EQ(plain.tracks[0].title, "");
}

TEST(NrgImage, ADiscAtOnceImageGivesItsCatalogNumberAndIsrcs) {
    ImageFolder folder;
    // The third code is split into two literals because a hex escape takes in every hex digit
    // after it, and the 7 that follows would become part of it. Dropping the control leaves
    // USRC1760783.
    NrgWriter writer(NrgFooter::Ner5, NrgLayout::DiscAtOnce);
    // A control in a code is left out.
    writer.catalog("0724384960650")
        .isrcs({"GBAYE0000351", "",
                "USRC1\x1b"
                "760783"});
    const platform::Disc disc = openImage(folder, "codes.nrg", writer.image(audioTracks()));
    EXPECT_EQ(disc.catalog, "0724384960650");
    ASSERT_EQ(disc.tracks.size(), 3u);
    EXPECT_EQ(disc.tracks[0].isrc, "GBAYE0000351");
    EXPECT_EQ(disc.tracks[1].isrc, "");
    EXPECT_EQ(disc.tracks[2].isrc, "USRC1760783");
}

TEST(NrgImage, AnImageThatShrinksReadsAsSilence) {
    ImageFolder folder;
    const platform::Disc disc = openImage(
        folder, "dao.nrg", NrgWriter(NrgFooter::Ner5, NrgLayout::DiscAtOnce).image(audioTracks()));
    // Sector 199 must still read and sector 200 must not, so in this layout file sectors are
    // counted from disc sector 0, with 150 of them ahead of track 1's samples.
    ASSERT_EQ(::truncate((folder / "dao.nrg").c_str(), 200 * kSector), 0);
    EXPECT_EQ(readSectors(disc, 199, 1), pcmSectors(1, 49, 1));
    bool ok = true;
    EXPECT_TRUE(silent(readSectors(disc, 200, 75, &ok)));
    // The buffer is zeroed and the read also reports failure, unlike a cue sheet's shortened file,
    // whose read still returns true.
    EXPECT_FALSE(ok);
}

// A valid image with a change made to its bytes.
Bytes changed(Bytes bytes, const std::function<void(Bytes&)>& change) {
    // The bytes were passed by value, so the change touches a copy and the same valid image can
    // serve several cases.
    change(bytes);
    return bytes;
}

// Overwrites four bytes in place, highest first: 160 becomes 0, 0, 0, 0xA0. The vector must
// already reach at + 4, since nothing is appended.
void putBe32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

// A NERO image with its chunks made here: 10 audio sectors, then `chunks`.
Bytes withChunks(const Bytes& chunks) {
    Bytes bytes = knownPcm(1, 10);
    // Taken before the chunks are added, as the footer has to point at their first byte: 10
    // sectors of 2352 put it at 23520.
    const std::size_t at = bytes.size();
    bytes.insert(bytes.end(), chunks.begin(), chunks.end());
    NrgWriter::text(bytes, "NERO");
    NrgWriter::be(bytes, at, 4);
    return bytes;
}

// One ETNF entry: offset, length, mode, first sector, and a zero.
Bytes etnf(std::vector<std::array<std::uint32_t, 4>> tracks) {
    // Each entry comes to five 4-byte big-endian values, 20 bytes, which is where the 3 * 20 in
    // the overlong chunk case comes from.
    Bytes entries;
    for (const auto& track : tracks) {
        for (const std::uint32_t value : track) NrgWriter::be(entries, value, 4);
        NrgWriter::be(entries, 0, 4);
    }
    Bytes chunk;
    NrgWriter::chunk(chunk, "ETNF", entries);
    return chunk;
}

// An END! chunk has no content; images made by withChunks need it last, or they fail as cut short.
Bytes endChunk() {
    Bytes chunk;
    NrgWriter::chunk(chunk, "END!", {});
    return chunk;
}

TEST(NrgImage, BadImagesGiveOneLineNamingTheFileAndWhatIsWrong) {
    const Bytes good = NrgWriter(NrgFooter::Nero, NrgLayout::TrackAtOnce).image(audioTracks());
    const Bytes good5 = NrgWriter(NrgFooter::Ner5, NrgLayout::TrackAtOnce).image(audioTracks());
    const std::size_t size = good.size();
    // The chunks of the valid image begin after its 525 stored sectors; 4 bytes further on is the
    // first chunk's length field.
    const std::uint32_t chunksAt = static_cast<std::uint32_t>(525 * kSector);
    // The list the hand-made cases start from: ten sectors at offset 0 in mode 7, which the reader
    // accepts, where the unknown-mode case has 5.
    const Bytes oneTrack = etnf({{0, 10 * kSector, 7, 0}});
    Bytes cdText;  // no packs at all, which libcdio's reader does not take
    NrgWriter::chunk(cdText, "CDTX", {});
    struct Case {
        const char* name;
        Bytes bytes;
        std::string error;
    };
    // The expected texts also fix which check comes first. The order case places track 1 at sector
    // 1000 of a file with ten sectors of audio, yet the error must be about the order. Filling the
    // NER5 offset with 0xFF gives the largest 64-bit number, so the bounds check must not wrap
    // around. Setting the NERO offset to 0 makes the whole file count as chunks.
    const Case cases[] = {
        {"cut.nrg", Bytes(good.begin(), good.end() - 3),
         "not an NRG image (it ends in neither a NERO nor a NER5 footer)"},
        {"wave.nrg", testing::waveFile(knownPcm(1, 10)),
         "not an NRG image (it ends in neither a NERO nor a NER5 footer)"},
        {"tiny.nrg", Bytes{'N', 'E', 'R', 'O'},
         "not an NRG image (it ends in neither a NERO nor a NER5 footer)"},
        {"past.nrg",
         changed(good,
                 [&](Bytes& b) { putBe32(b, size - 4, static_cast<std::uint32_t>(size + 100)); }),
         "its footer puts the chunks at byte " + std::to_string(size + 100) +
             ", past the end of the file"},
        {"past5.nrg",
         changed(good5, [&](Bytes& b) { std::fill(b.end() - 8, b.end(), std::uint8_t{0xFF}); }),
         "its footer puts the chunks at byte 18446744073709551615, past the end of the file"},
        {"large.nrg", changed(good, [&](Bytes& b) { putBe32(b, size - 4, 0); }),
         "its chunks take " + std::to_string(size) + " bytes, more than an NRG footer holds"},
        {"long.nrg", changed(good, [&](Bytes& b) { putBe32(b, chunksAt + 4, 3 * 20 + 100); }),
         "its footer is cut short: the ETNF chunk runs past it"},
        {"noend.nrg", withChunks(oneTrack),
         "its footer is cut short: no END! chunk before the footer"},
        {"notracks.nrg", withChunks(endChunk()), "its footer lists no tracks"},
        {"mode.nrg", withChunks(join(etnf({{0, 10 * kSector, 5, 0}}), endChunk())),
         "ETNF track 1 has the unknown mode 5"},
        {"skew.nrg", withChunks(join(etnf({{100, 10 * kSector, 7, 0}}), endChunk())),
         "ETNF track 1 does not lie on whole sectors of 2352 bytes"},
        {"cdtext.nrg", withChunks(join(join(oneTrack, cdText), endChunk())),
         "its CD-Text chunk cannot be read"},
        {"twice.nrg", withChunks(join(join(oneTrack, oneTrack), endChunk())),
         "it holds more than one track list (ETNF)"},
        {"order.nrg",
         withChunks(
             join(etnf({{1000 * kSector, kSector, 7, 1000}, {0, kSector, 7, 0}}), endChunk())),
         "track 2 does not start after the one before"},
    };
    ImageFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder.write(c.name, c.bytes);
        const platform::OpenedDisc opened = platform::openDisc(folder / c.name);
        // The division sign binds tighter than the plus, so the path is joined first and the
        // message appended to it.
        EXPECT_EQ(failureOf(opened), folder / c.name + ": " + c.error);
        EXPECT_FALSE(opened.ok());
    }
}

// A disc holds at most 99 tracks: an image listing 99 is read, one listing 100 refused (in
// track-at-once images, whose track lists stay small enough for libcdio at 99 tracks).
TEST(NrgImage, NinetyNineTracksAreReadAndAHundredRefused) {
    ImageFolder folder;
    for (const NrgFooter footer : {NrgFooter::Nero, NrgFooter::Ner5}) {
        for (const int count : {99, 100}) {
            SCOPED_TRACE(std::to_string(count) + (footer == NrgFooter::Ner5 ? " NER5" : " NERO"));
            std::vector<NrgTrack> tracks;
            // Two sectors a track keep the image small; only the number of tracks matters here.
            for (int t = 1; t <= count; ++t) tracks.push_back({false, knownPcm(t, 2), {}});
            folder.write("many.nrg", NrgWriter(footer, NrgLayout::TrackAtOnce).image(tracks));
            const platform::OpenedDisc opened = platform::openDisc(folder / "many.nrg");
            if (count == 99) {
                ASSERT_TRUE(opened.ok()) << opened.error();
                EXPECT_EQ((*opened)->tracks.size(), 99u);
            } else {
                EXPECT_EQ(failureOf(opened), folder / "many.nrg" + ": more than 99 tracks");
            }
        }
    }
}

}  // namespace
}  // namespace tondel
