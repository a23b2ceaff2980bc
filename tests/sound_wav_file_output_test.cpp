// The WAV file back end on a clock the test moves: a valid RIFF file holding exactly what was
// written, one file across close and open, a header that keeps up while the file grows,
// pacing by the clock, and the failures a file can have.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/sound/wav_file_output.h"

namespace tondel::platform {
namespace {

// Clock values here are in nanoseconds, so this is one millisecond; the pacing test's bounds are
// built from it.
constexpr std::int64_t kMs = 1'000'000;

// A clock that a sleep moves forward to its deadline, so pacing is seen without waiting.
struct TestClock {
    std::int64_t now = 1'000 * kMs;
    int sleeps = 0;
    PaceClock paceClock() {
        return {[this] { return now; },
                [this](std::int64_t deadline) {
                    ++sleeps;
                    // A deadline already past leaves the time alone, so the clock never runs
                    // backwards: at 1000 ms, a deadline of 990 ms changes nothing.
                    if (deadline > now) now = deadline;
                }};
    }
};

std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    // The top byte is widened before its shift because a byte promotes to signed int, where 0x80
    // or more shifted by 24 would reach the sign bit. Bytes E0 2E 00 00 give 0x2EE0, or 12000.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t le16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

struct WavFile {
    std::vector<std::uint8_t> bytes;
    std::uint32_t riffSize() const { return le32(bytes, 4); }
    std::uint32_t dataSize() const { return le32(bytes, 40); }
    // Needs at least the 44 header bytes, since the unsigned subtraction would wrap below that. An
    // odd last byte is dropped by the division.
    std::vector<std::int16_t> samples() const {
        std::vector<std::int16_t> out((bytes.size() - 44) / 2);
        for (std::size_t i = 0; i < out.size(); ++i) {
            out[i] = static_cast<std::int16_t>(le16(bytes, 44 + 2 * i));
        }
        return out;
    }
};

class SoundWavFile : public ::testing::Test {
  protected:
    // Removing a path that does not exist is no error, so this also suits the test that never
    // creates the file.
    ~SoundWavFile() override { std::filesystem::remove(path); }

    // Reads the file from disk each time, so a test may call it while the output is still open and
    // see what has reached the file by then.
    WavFile readBack() const {
        std::ifstream in(path, std::ios::binary);
        return {std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {})};
    }
    // Frames numbered so that any lost, repeated or swapped sample shows.
    static std::vector<std::int16_t> numbered(int frames, int from) {
        // Frame 5 becomes 5 on the left and -6 on the right. The sides differ even at frame 0 (0
        // and -1), so swapped channels show there too.
        std::vector<std::int16_t> s;
        for (int i = from; i < from + frames; ++i) {
            s.push_back(static_cast<std::int16_t>(i));
            s.push_back(static_cast<std::int16_t>(-i - 1));
        }
        return s;
    }
    // The numbering runs on from call to call through next, which advances only after a successful
    // write. The default of 441 frames is 10 ms of sound. A failed assertion leaves this helper
    // only, not the calling test.
    void writeChunks(SoundOutput& out, int chunks, int frames = 441) {
        for (int c = 0; c < chunks; ++c) {
            ASSERT_TRUE(out.write(numbered(frames, next)));
            next += frames;
        }
    }

    // The process id keeps test processes running at the same time off each other's file.
    std::string path = (std::filesystem::temp_directory_path() /
                        ("tondel-wav-" + std::to_string(::getpid()) + ".wav"))
                           .string();
    TestClock clock;
    int next = 0;
};

TEST_F(SoundWavFile, HoldsACanonicalHeaderAndExactlyTheSamplesWritten) {
    auto out = makeWavFileOutput(path, clock.paceClock());
    std::string error;
    ASSERT_TRUE(out->open(error)) << error;
    EXPECT_EQ(out->name(), "file");
    writeChunks(*out, 3, 1000);
    out->close();

    const WavFile wav = readBack();
    ASSERT_EQ(wav.bytes.size(), 44u + 3 * 1000 * 4);
    EXPECT_EQ(std::memcmp(wav.bytes.data(), "RIFF", 4), 0);
    EXPECT_EQ(std::memcmp(&wav.bytes[8], "WAVEfmt ", 8), 0);
    EXPECT_EQ(le32(wav.bytes, 16), 16u);      // fmt chunk size
    EXPECT_EQ(le16(wav.bytes, 20), 1u);       // PCM
    EXPECT_EQ(le16(wav.bytes, 22), 2u);       // stereo
    EXPECT_EQ(le32(wav.bytes, 24), 44100u);   // rate
    EXPECT_EQ(le32(wav.bytes, 28), 176400u);  // bytes a second
    EXPECT_EQ(le16(wav.bytes, 32), 4u);       // block align
    EXPECT_EQ(le16(wav.bytes, 34), 16u);      // bits
    EXPECT_EQ(std::memcmp(&wav.bytes[36], "data", 4), 0);
    EXPECT_EQ(wav.dataSize(), 12000u);
    // The RIFF size leaves out its own first 8 bytes: 12044 bytes in the file less 8 is 12036,
    // which is the data size plus 36.
    EXPECT_EQ(wav.riffSize(), 12036u);
    EXPECT_EQ(wav.samples(), numbered(3000, 0));
}

TEST_F(SoundWavFile, AStreamThatClosesAndOpensAgainAppendsAndANewRunStartsAfresh) {
    std::string error;
    {
        auto out = makeWavFileOutput(path, clock.paceClock());
        ASSERT_TRUE(out->open(error)) << error;
        writeChunks(*out, 2);
        out->close();
        ASSERT_TRUE(out->open(error)) << error;
        writeChunks(*out, 3);
        out->close();
        ASSERT_TRUE(out->open(error)) << error;  // opened and closed with nothing written
        out->close();
    }
    WavFile wav = readBack();
    EXPECT_EQ(wav.dataSize(), 5u * 441 * 4);
    EXPECT_EQ(wav.riffSize(), wav.dataSize() + 36);
    EXPECT_EQ(wav.samples(), numbered(5 * 441, 0));

    auto nextRun = makeWavFileOutput(path, clock.paceClock());
    ASSERT_TRUE(nextRun->open(error)) << error;
    // Starting at 7 instead of 0 makes samples left over from the first run distinguishable from
    // the new ones.
    next = 7;
    writeChunks(*nextRun, 1);
    nextRun->close();
    wav = readBack();
    EXPECT_EQ(wav.dataSize(), 441u * 4);
    EXPECT_EQ(wav.samples(), numbered(441, 7));
}

TEST_F(SoundWavFile, ReopenedAfterTheFileWasCutShortAppendsToWhatIsLeft) {
    auto out = makeWavFileOutput(path, clock.paceClock());
    std::string error;
    ASSERT_TRUE(out->open(error)) << error;
    writeChunks(*out, 2, 100);
    out->close();
    // The file becomes 446 bytes: header, 100 whole frames and one stray left sample. Unless that
    // sample is dropped on reopening, everything appended lands one sample late with its sides
    // swapped.
    std::filesystem::resize_file(path, 44 + 100 * 4 + 2);  // half a frame beyond one chunk
    ASSERT_TRUE(out->open(error)) << error;
    next = 500;
    writeChunks(*out, 1, 100);
    out->close();

    const WavFile wav = readBack();
    EXPECT_EQ(wav.dataSize(), 200u * 4);
    std::vector<std::int16_t> expected = numbered(100, 0);
    const std::vector<std::int16_t> appended = numbered(100, 500);
    expected.insert(expected.end(), appended.begin(), appended.end());
    EXPECT_EQ(wav.samples(), expected);
}

TEST_F(SoundWavFile, TheHeaderKeepsUpWithinASecondWhileTheFileGrows) {
    auto out = makeWavFileOutput(path, clock.paceClock());
    std::string error;
    ASSERT_TRUE(out->open(error)) << error;
    for (int second = 1; second <= 4; ++second) {
        writeChunks(*out, 100);  // one second in 10 ms chunks
        const WavFile wav = readBack();
        const std::uint32_t held = static_cast<std::uint32_t>(wav.bytes.size() - 44);
        EXPECT_EQ(wav.riffSize(), wav.dataSize() + 36) << "after " << second << " s";
        EXPECT_LE(wav.dataSize(), held);
        // The allowance is added to the header's size, not subtracted from the held size, because
        // unsigned subtraction would wrap while less than a second is held.
        EXPECT_GE(wav.dataSize() + 176400u, held) << "the header is more than a second behind";
    }
}

TEST_F(SoundWavFile, WritesArePacedByTheClockAheadOfItByAShortBufferOnly) {
    auto out = makeWavFileOutput(path, clock.paceClock());
    std::string error;
    ASSERT_TRUE(out->open(error)) << error;
    const std::int64_t start = clock.now;
    writeChunks(*out, 300);  // 3 s
    EXPECT_GE(clock.now - start, 2'900 * kMs);
    // Time may trail the 3 s written by up to 100 ms, the same lead that the delay bound below
    // allows as 4410 frames.
    EXPECT_LE(clock.now - start, 3'000 * kMs);
    EXPECT_GT(out->delayFrames(), 0);
    EXPECT_LE(out->delayFrames(), 44100 / 10);

    // The writer stalls for 2 s (an underrun): the stream does not then swallow 2 s at once.
    clock.now += 2'000 * kMs;
    EXPECT_EQ(out->delayFrames(), 0);
    const std::int64_t resumed = clock.now;
    writeChunks(*out, 100);
    // One second of sound must again take at least 0.9 s. Pacing still counted from the first
    // write would have 2 s of arrears to use up, and the clock would hardly move.
    EXPECT_GE(clock.now - resumed, 900 * kMs);
}

TEST_F(SoundWavFile, AFileThatCannotBeWrittenFailsToOpenWithTheReason) {
    auto out = makeWavFileOutput("/nonexistent-dir/x.wav", clock.paceClock());
    std::string error;
    EXPECT_FALSE(out->open(error));
    EXPECT_EQ(error, "cannot write /nonexistent-dir/x.wav: No such file or directory");
    EXPECT_FALSE(out->write(numbered(10, 0)));
    EXPECT_EQ(out->delayFrames(), 0);
}

TEST_F(SoundWavFile, AFullFileRefusesMoreAndStaysValid) {
    // The limit of 4003 bytes holds 1000 frames of 4 bytes and leaves 3 over, too few for another
    // frame, so the two writes of 500 fit and a single further frame is refused.
    auto out = makeWavFileOutput(path, clock.paceClock(), 1000 * 4 + 3);
    std::string error;
    ASSERT_TRUE(out->open(error)) << error;
    writeChunks(*out, 2, 500);
    EXPECT_FALSE(out->write(numbered(1, 1000))) << "a write past the RIFF size limit was taken";
    EXPECT_FALSE(out->write(numbered(1, 1000))) << "the stream stays closed";

    // Read without a call to close(), so the header must already be right once the write has been
    // refused.
    const WavFile wav = readBack();
    EXPECT_EQ(wav.dataSize(), 4000u);
    EXPECT_EQ(wav.samples(), numbered(1000, 0));
}

}  // namespace
}  // namespace tondel::platform
