// Disc images on files the tests write: the WAVE chunk walker, the sectors an image's audio
// reads (from which file and place, silence where no file holds audio, MOTOROLA swapped, a
// file that shrinks while open), and opening --disc values that name images, good and bad.
#include <gtest/gtest.h>

#include <algorithm>

#include <unistd.h>

#include "platform/cdrom/image/disc_image.h"
#include "platform/cdrom/image/wave_file.h"
#include "platform/cdrom/open_disc.h"
#include "support/image_files.h"
#include "support/result_check.h"

namespace tondel::platform {
namespace {

using testing::failureOf;
using testing::ImageFolder;
using testing::knownPcm;
using testing::knownSample;
using testing::waveFile;
using testing::WaveFormat;

// Runs the WAVE chunk walker on byte vectors held in memory, then opens disc images written to a
// folder through openDisc. The walker reads through a callback that gives a short count at the end
// of the vector and 0 past it. The sector tests open one cue sheet in SetUp, read through
// disc.audio and compare with freshly made PCM, which differs by file number and position, so a
// sector from the wrong place shows. The last tests take images without a sheet and the exact
// one-line errors of bad values.
CueFileProbe walk(const std::vector<std::uint8_t>& bytes) {
    const ReadAt readAt = [&bytes](std::uint64_t offset, std::span<std::uint8_t> out) {
        // An offset past the end has to return here: the subtraction below is unsigned and would
        // wrap to a huge length.
        if (offset >= bytes.size()) return std::size_t{0};
        const std::size_t n = std::min<std::size_t>(out.size(), bytes.size() - offset);
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), n, out.begin());
        return n;
    };
    return walkWave(readAt, bytes.size(), "t.wav");
}

TEST(WaveFile, FindsTheDataChunkPastOtherChunks) {
    const auto pcm = knownPcm(1, 3);
    const CueFileProbe probe = walk(waveFile(pcm));
    ASSERT_TRUE(probe) << probe.error();
    EXPECT_EQ(probe->offset, 56u);  // RIFF 12, fmt 24, LIST 3 padded to 4 + 8, data 8
    EXPECT_EQ(probe->bytes, pcm.size());

    auto cut = waveFile(pcm);  // a data chunk longer than the file: what the file holds
    // Only the samples are cut; the chunk's size field still says 7056, so the walker has to limit
    // it to the 6056 bytes that are left.
    cut.resize(cut.size() - 1000);
    const CueFileProbe shorter = walk(cut);
    ASSERT_TRUE(shorter) << shorter.error();
    EXPECT_EQ(shorter->bytes, pcm.size() - 1000);
}

// The two passes differ only in the sub-format: 1 must pass and 3 must fail, and the error has to
// name that 3 rather than the outer 0xFFFE.
TEST(WaveFile, AcceptsTheExtensibleFormatWhenItIsPcm) {
    for (const int subFormat : {1, 3}) {
        // The RIFF size stays 0, so the walk must not depend on it. The fmt size of 40 is 16 bytes
        // of basic fields, 8 of extension size, valid bits and channel mask, and a 16-byte GUID
        // whose first two bytes are the sub-format.
        std::vector<std::uint8_t> bytes = {'R', 'I', 'F', 'F', 0,   0,   0,  0, 'W', 'A',
                                           'V', 'E', 'f', 'm', 't', ' ', 40, 0, 0,   0};
        testing::putLe(bytes, 0xFFFE, 2);
        testing::putLe(bytes, 2, 2);
        testing::putLe(bytes, 44100, 4);
        testing::putLe(bytes, 44100 * 4, 4);
        testing::putLe(bytes, 4, 2);
        testing::putLe(bytes, 16, 2);
        testing::putLe(bytes, 22, 2);  // extension size
        testing::putLe(bytes, 16, 2);  // valid bits
        testing::putLe(bytes, 3, 4);   // channel mask
        testing::putLe(bytes, static_cast<std::uint32_t>(subFormat), 2);
        bytes.resize(bytes.size() + 14, 0);  // rest of the GUID
        // The size bytes 0, 1, 0, 0 are 256 in little-endian order, matching the zero bytes
        // appended next.
        bytes.insert(bytes.end(), {'d', 'a', 't', 'a', 0, 1, 0, 0});
        bytes.resize(bytes.size() + 256, 0);
        const CueFileProbe probe = walk(bytes);
        EXPECT_EQ(probe.ok(), subFormat == 1) << failureOf(probe);
        if (subFormat != 1) {
            EXPECT_EQ(failureOf(probe),
                      "t.wav: 44100 Hz, 16-bit, 2 channels, format 3; a CD holds 44100 Hz, "
                      "16-bit, 2 channels, PCM");
        }
    }
}

// The braces given to waveFile are format, channels, rate and bits. The expected text names the
// format only when it is not 1, and says "channel" for a single one.
TEST(WaveFile, RefusesOtherFormatsAndBrokenFilesInOneLine) {
    const auto pcm = knownPcm(1, 1);
    const std::string cd = "; a CD holds 44100 Hz, 16-bit, 2 channels, PCM";
    auto dataFirst = waveFile(pcm);
    // Byte 12 follows the RIFF header and holds the first chunk's name, so the fmt chunk now poses
    // as a data chunk with no format before it.
    std::copy_n("data", 4, dataFirst.begin() + 12);
    auto noData = waveFile(pcm);
    // Byte 48 is the data chunk's name (12 + 24 + 12). Renamed, it is passed over like other
    // chunks and the walk ends without finding samples.
    std::copy_n("junk", 4, noData.begin() + 48);
    auto cutFormat = waveFile(pcm);
    // Of 30 bytes, 12 are the RIFF header and 8 the fmt chunk's name and size, which leaves 10 of
    // its 16 bytes.
    cutFormat.resize(30);
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::string error;
    };
    const Case cases[] = {
        {waveFile(pcm, {1, 2, 48000, 16}), "t.wav: 48000 Hz, 16-bit, 2 channels" + cd},
        {waveFile(pcm, {1, 1, 44100, 16}), "t.wav: 44100 Hz, 16-bit, 1 channel" + cd},
        {waveFile(pcm, {1, 2, 44100, 24}), "t.wav: 44100 Hz, 24-bit, 2 channels" + cd},
        {waveFile(pcm, {3, 2, 44100, 32}), "t.wav: 44100 Hz, 32-bit, 2 channels, format 3" + cd},
        {knownPcm(1, 1), "t.wav: not a RIFF WAVE file"},
        {{'R', 'I', 'F', 'F'}, "t.wav: not a RIFF WAVE file"},
        {dataFirst, "t.wav: its data chunk comes before any fmt chunk"},
        {noData, "t.wav: no data chunk"},
        {cutFormat, "t.wav: its fmt chunk is cut short"},
    };
    for (const Case& c : cases) {
        const CueFileProbe probe = walk(c.bytes);
        EXPECT_EQ(failureOf(probe), c.error);
    }
}

std::vector<std::uint8_t> readSectors(const Disc& disc, std::int64_t sector, int count,
                                      bool* ok = nullptr) {
    // The 0xEE fill makes bytes the read leaves untouched fail both a comparison with silence and,
    // almost surely, one with samples.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(count) * kSectorBytes, 0xEE);
    const bool read = disc.audio->read(sector, out);
    if (ok != nullptr) *ok = read;
    return out;
}

std::vector<std::uint8_t> pcmSectors(int file, std::int64_t first, int count,
                                     bool bigEndian = false) {
    // Samples depend on their place in the file, so the run is made from sector 0 and its head
    // dropped: first 298 and count 2 make 300 sectors and keep the last two.
    const auto all = knownPcm(file, first + count, bigEndian);
    return {all.begin() + static_cast<std::ptrdiff_t>(first * kSectorBytes), all.end()};
}

bool silent(const std::vector<std::uint8_t>& bytes) {
    return std::ranges::all_of(bytes, [](std::uint8_t b) { return b == 0; });
}

// Two BINARY files, a MOTOROLA one and a WAVE file, with a PREGAP and a data track between.
class ImageAudioTest : public ::testing::Test {
  protected:
    ImageFolder folder;
    Disc disc;

    // On the disc, a.bin takes sectors 150 to 449, data.bin 450 to 549, the PREGAP 550 to 624,
    // b.raw 625 to 824 and c.wav 825 to 974. Changing a length or an INDEX here moves the sector
    // numbers in the tests below.
    void SetUp() override {
        folder.write("a.bin", knownPcm(1, 300));
        folder.write("data.bin", std::vector<std::uint8_t>(2352 * 100, 0x5A));
        folder.write("b.raw", knownPcm(2, 200, true));
        folder.write("c.wav", waveFile(knownPcm(3, 150)));
        folder.write("disc.cue",
                     "FILE a.bin BINARY\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n"
                     " TRACK 02 AUDIO\n  INDEX 00 00:02:00\n  INDEX 01 00:03:00\n"
                     "FILE data.bin BINARY\n TRACK 03 MODE1/2352\n  INDEX 01 00:00:00\n"
                     "FILE b.raw MOTOROLA\n TRACK 04 AUDIO\n  PREGAP 00:01:00\n"
                     "  INDEX 01 00:00:00\n"
                     "FILE c.wav WAVE\n TRACK 05 AUDIO\n  INDEX 01 00:00:00\n");
        OpenedDisc opened = openDisc(folder / "disc.cue");
        ASSERT_TRUE(opened.ok()) << opened.error();
        // The disc outlives the result it came from, so the tests read its audio after SetUp has
        // returned. If an ASSERT here fails, gtest does not run the test body.
        disc = **std::move(opened);
        ASSERT_NE(disc.audio, nullptr);
    }
};

TEST_F(ImageAudioTest, EachSectorComesFromItsFileAndPlace) {
    // a.bin: sectors 150..449 of the disc; track 2's INDEX 00 area is stored in it.
    EXPECT_EQ(readSectors(disc, 150, 3), pcmSectors(1, 0, 3));
    // Track 2's INDEX 00 at 00:02:00 is sector 150 of a.bin, so file sectors 149 to 151 straddle
    // the two tracks in one read.
    EXPECT_EQ(readSectors(disc, 150 + 149, 3), pcmSectors(1, 149, 3));  // across 1 → 2
    EXPECT_EQ(readSectors(disc, 448, 2), pcmSectors(1, 298, 2));
    // The data track reads as silence; then a second of PREGAP no file holds.
    EXPECT_TRUE(silent(readSectors(disc, 450, 100)));
    // One second of PREGAP is 75 sectors, which pushes b.raw from 550 to 625.
    EXPECT_TRUE(silent(readSectors(disc, 550, 75)));
    // MOTOROLA samples come out little-endian, as the BINARY ones.
    EXPECT_EQ(readSectors(disc, 625, 4), pcmSectors(2, 0, 4));
    EXPECT_EQ(readSectors(disc, 823, 2), pcmSectors(2, 198, 2));
    // The WAVE file's samples, without its header; past the lead-out, silence.
    EXPECT_EQ(readSectors(disc, 825, 2), pcmSectors(3, 0, 2));
    std::vector<std::uint8_t> end = readSectors(disc, 974, 2);
    // Parentheses matter here: with braces, std::vector would deduce a vector holding two
    // iterators instead of copying the bytes between them.
    EXPECT_EQ(std::vector(end.begin(), end.begin() + 2352), pcmSectors(3, 149, 1));
    EXPECT_TRUE(silent(std::vector(end.begin() + 2352, end.end())));
    EXPECT_EQ(disc.leadOut, 975);
}

TEST_F(ImageAudioTest, AFileThatShrinksReadsAsSilencePastItsNewEnd) {
    // The file is cut while the disc has it open. It keeps 100 whole sectors and 1000 bytes, so
    // the read from disc sector 249 meets one full, one partial and one missing sector.
    ASSERT_EQ(::truncate((folder / "a.bin").c_str(), 2352 * 100 + 1000), 0);
    bool ok = false;
    const auto bytes = readSectors(disc, 150 + 99, 3, &ok);
    // A file that ends early still counts as a good read here; the missing bytes come back as
    // zeros, not as an error.
    EXPECT_TRUE(ok);
    EXPECT_EQ(std::vector(bytes.begin(), bytes.begin() + 2352), pcmSectors(1, 99, 1));
    const auto cut = pcmSectors(1, 100, 1);
    EXPECT_TRUE(std::equal(cut.begin(), cut.begin() + 1000, bytes.begin() + 2352));
    EXPECT_TRUE(silent(std::vector(bytes.begin() + 2352 + 1000, bytes.end())));
    ASSERT_EQ(::truncate((folder / "a.bin").c_str(), 0), 0);
    EXPECT_TRUE(silent(readSectors(disc, 150, 75)));
}

TEST(DiscImage, FilesWithoutASheetAreOneTrackDataDiscs) {
    ImageFolder folder;
    // The one byte past 750 sectors of 2048 must count as a sector of its own, giving 751.
    folder.write("disc.iso", std::vector<std::uint8_t>(2048 * 750 + 1, 1));
    // The upper-case ending must be recognised too, and as raw 2352-byte sectors: at 2048 bytes
    // each, the same file would count 87 sectors instead of 75.
    folder.write("DISC.BIN", std::vector<std::uint8_t>(2352 * 75, 1));
    struct Case {
        std::string name;
        std::int64_t leadOut;
    };
    for (const Case& c : {Case{"disc.iso", 150 + 751}, Case{"DISC.BIN", 150 + 75}}) {
        const OpenedDisc opened = openDisc(folder / c.name);
        ASSERT_TRUE(opened.ok()) << opened.error();
        ASSERT_EQ((*opened)->tracks.size(), 1u);
        EXPECT_TRUE((*opened)->tracks[0].data);
        EXPECT_EQ((*opened)->tracks[0].start, 150);
        EXPECT_EQ((*opened)->leadOut, c.leadOut);
    }
}

#ifdef TONDEL_HAVE_CDIO
// The error for an unknown ending lists what the build can open, so .nrg appears only when
// TONDEL_HAVE_CDIO is defined.
const std::string kEndings = ".cue, .nrg, .iso or .bin";
#else
const std::string kEndings = ".cue, .iso or .bin";
#endif

TEST(DiscImage, BadImagesGiveOneLineNamingTheFileAndTheLine) {
    ImageFolder folder;
    // Joining an empty name gives the folder's path with its trailing separator, which the cases
    // rely on when they append file names directly.
    const std::string dir = folder / "";
    folder.write("short.bin", knownPcm(1, 10));
    folder.write("song48.wav", waveFile(knownPcm(1, 10), {1, 2, 48000, 16}));
    folder.write("empty.iso", std::string());
    folder.write("song.flac", std::string("fLaC"));
    const std::string track = " TRACK 01 AUDIO\n  INDEX 01 00:00:00\n";
    folder.write("short.cue",
                 "FILE short.bin BINARY\n" + track + " TRACK 02 AUDIO\n  INDEX 01 00:01:00\n");
    folder.write("wave.cue", "REM a sheet\nFILE song48.wav WAVE\n" + track);
    folder.write("missing.cue", "FILE gone.bin BINARY\n" + track);
    folder.write("folder.cue", "FILE sub BINARY\n" + track);
    std::filesystem::create_directory(folder / "sub");
    folder.write("none.cue", "REM no tracks\n");
    struct Case {
        std::string value;
        std::string error;
    };
    // A fault met through a sheet is prefixed with the sheet's path and line; one in the opened
    // file itself has only that file's path. A bare word such as Demo is taken as a disc's name,
    // not as a path.
    const Case cases[] = {
        {"Demo", "unknown disc 'Demo'"},
        {dir + "nothing.cue", dir + "nothing.cue: No such file or directory"},
        {dir + "sub", dir + "sub: is a directory"},
        {dir + "song.flac",
         dir + "song.flac: not a disc image this drive reads (" + kEndings + ")"},
        {dir + "empty.iso", dir + "empty.iso: is empty"},
        {dir + "none.cue", dir + "none.cue: the sheet has no TRACK"},
        {dir + "short.cue",
         dir + "short.cue:5: short.bin holds 23520 bytes, too short for INDEX 01 00:01:00"},
        {dir + "wave.cue", dir + "wave.cue:2: " + dir +
                               "song48.wav: 48000 Hz, 16-bit, 2 channels; a CD holds 44100 Hz, "
                               "16-bit, 2 channels, PCM"},
        {dir + "missing.cue",
         dir + "missing.cue:1: " + dir + "gone.bin: No such file or directory"},
        {dir + "folder.cue", dir + "folder.cue:1: " + dir + "sub: is a directory"},
    };
    for (const Case& c : cases) {
        const OpenedDisc opened = openDisc(c.value);
        EXPECT_EQ(failureOf(opened), c.error);
        EXPECT_FALSE(opened.ok());
    }
}

}  // namespace
}  // namespace tondel::platform
