// The WAV file back end on a clock the test moves: a valid RIFF file holding exactly what was
// written, one recording across close and open and across runs, a header that keeps up while
// the file grows, pacing by the clock, what is not ours left untouched, and the failures a
// file can have.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/audio/output/wav_file_output.h"
#include "support/result_check.h"

namespace tondel::platform {
namespace {

using tondel::testing::failureOf;
using tondel::testing::succeeded;

constexpr std::int64_t kMs = 1'000'000;

// A clock that a sleep moves forward to its deadline, so pacing is seen without waiting.
struct TestClock {
    std::int64_t now = 1'000 * kMs;
    int sleeps = 0;
    PaceClock paceClock() {
        return {[this] { return now; },
                [this](std::int64_t deadline) {
                    ++sleeps;
                    if (deadline > now) now = deadline;
                }};
    }
};

std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t le16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

struct WavFile {
    std::vector<std::uint8_t> bytes;
    std::uint32_t riffSize() const { return le32(bytes, 4); }
    std::uint32_t dataSize() const { return le32(bytes, 40); }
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
    ~SoundWavFile() override { std::filesystem::remove(path); }

    WavFile readBack() const {
        std::ifstream in(path, std::ios::binary);
        return {std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {})};
    }
    // Frames numbered so that any lost, repeated or swapped sample shows.
    static std::vector<std::int16_t> numbered(int frames, int from) {
        std::vector<std::int16_t> s;
        for (int i = from; i < from + frames; ++i) {
            s.push_back(static_cast<std::int16_t>(i));
            s.push_back(static_cast<std::int16_t>(-i - 1));
        }
        return s;
    }
    void writeChunks(SoundOutput& out, int chunks, int frames = 441) {
        for (int c = 0; c < chunks; ++c) {
            ASSERT_TRUE(out.write(numbered(frames, next)));
            next += frames;
        }
    }

    std::string path = (std::filesystem::temp_directory_path() /
                        ("tondel-wav-" + std::to_string(::getpid()) + ".wav"))
                           .string();
    TestClock clock;
    int next = 0;
};

TEST_F(SoundWavFile, HoldsACanonicalHeaderAndExactlyTheSamplesWritten) {
    auto out = makeWavFileOutput(path, clock.paceClock());
    ASSERT_TRUE(succeeded(out->open()));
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
    EXPECT_EQ(wav.riffSize(), 12036u);
    EXPECT_EQ(wav.samples(), numbered(3000, 0));
}

TEST_F(SoundWavFile, AStreamThatClosesAndOpensAgainAppendsAndANewRunContinuesTheRecording) {
    {
        auto out = makeWavFileOutput(path, clock.paceClock());
        ASSERT_TRUE(succeeded(out->open()));
        writeChunks(*out, 2);
        out->close();
        ASSERT_TRUE(succeeded(out->open()));
        writeChunks(*out, 3);
        out->close();
        ASSERT_TRUE(succeeded(out->open()));  // opened and closed with nothing written
        out->close();
    }
    WavFile wav = readBack();
    EXPECT_EQ(wav.dataSize(), 5u * 441 * 4);
    EXPECT_EQ(wav.riffSize(), wav.dataSize() + 36);
    EXPECT_EQ(wav.samples(), numbered(5 * 441, 0));

    // A drive started anew (after a crash, say) records on after what the file holds.
    auto nextRun = makeWavFileOutput(path, clock.paceClock());
    ASSERT_TRUE(succeeded(nextRun->open()));
    writeChunks(*nextRun, 1);
    nextRun->close();
    wav = readBack();
    EXPECT_EQ(wav.dataSize(), 6u * 441 * 4);
    EXPECT_EQ(wav.samples(), numbered(6 * 441, 0));
}

// A drive killed mid-recording leaves a header up to a second behind the samples, and may
// leave half a frame: the next run takes the sizes from the file's length, keeps every whole
// frame and writes after them.
TEST_F(SoundWavFile, ARecordingLeftByAKilledDriveIsContinuedWithItsHeaderMended) {
    {
        auto out = makeWavFileOutput(path, clock.paceClock());
        ASSERT_TRUE(succeeded(out->open()));
        writeChunks(*out, 4, 100);
        out->close();
    }
    // As the header stood a while before the kill, and half a frame written after it.
    {
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        const std::uint8_t stale[4] = {400 & 0xFF, 400 >> 8, 0, 0};  // one chunk of the four
        file.seekp(40);
        file.write(reinterpret_cast<const char*>(stale), 4);
        file.seekp(0, std::ios::end);
        file.write("\x01\x02", 2);
    }
    auto restarted = makeWavFileOutput(path, clock.paceClock());
    ASSERT_TRUE(succeeded(restarted->open()));
    WavFile wav = readBack();
    EXPECT_EQ(wav.dataSize(), 400u * 4) << "the header was not mended at open";
    EXPECT_EQ(wav.riffSize(), 400u * 4 + 36);
    writeChunks(*restarted, 1, 100);
    restarted->close();
    wav = readBack();
    EXPECT_EQ(wav.bytes.size(), 44u + 500 * 4);
    EXPECT_EQ(wav.dataSize(), 500u * 4);
    EXPECT_EQ(wav.samples(), numbered(500, 0));
}

TEST_F(SoundWavFile, ReopenedAfterTheFileWasCutShortAppendsToWhatIsLeft) {
    auto out = makeWavFileOutput(path, clock.paceClock());
    ASSERT_TRUE(succeeded(out->open()));
    writeChunks(*out, 2, 100);
    out->close();
    std::filesystem::resize_file(path, 44 + 100 * 4 + 2);  // half a frame beyond one chunk
    ASSERT_TRUE(succeeded(out->open()));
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
    ASSERT_TRUE(succeeded(out->open()));
    for (int second = 1; second <= 4; ++second) {
        writeChunks(*out, 100);  // one second in 10 ms chunks
        const WavFile wav = readBack();
        const std::uint32_t held = static_cast<std::uint32_t>(wav.bytes.size() - 44);
        EXPECT_EQ(wav.riffSize(), wav.dataSize() + 36) << "after " << second << " s";
        EXPECT_LE(wav.dataSize(), held);
        EXPECT_GE(wav.dataSize() + 176400u, held) << "the header is more than a second behind";
    }
}

TEST_F(SoundWavFile, WritesArePacedByTheClockAheadOfItByAShortBufferOnly) {
    auto out = makeWavFileOutput(path, clock.paceClock());
    ASSERT_TRUE(succeeded(out->open()));
    const std::int64_t start = clock.now;
    writeChunks(*out, 300);  // 3 s
    EXPECT_GE(clock.now - start, 2'900 * kMs);
    EXPECT_LE(clock.now - start, 3'000 * kMs);
    EXPECT_GT(out->delayFrames(), 0);
    EXPECT_LE(out->delayFrames(), 44100 / 10);

    // The writer stalls for 2 s (an underrun): the stream does not then swallow 2 s at once.
    clock.now += 2'000 * kMs;
    EXPECT_EQ(out->delayFrames(), 0);
    const std::int64_t resumed = clock.now;
    writeChunks(*out, 100);
    EXPECT_GE(clock.now - resumed, 900 * kMs);
}

TEST_F(SoundWavFile, AFileThatCannotBeWrittenFailsToOpenWithTheReason) {
    auto out = makeWavFileOutput("/nonexistent-dir/x.wav", clock.paceClock());
    EXPECT_EQ(failureOf(out->check()),
              "cannot write /nonexistent-dir/x.wav: No such file or directory");
    EXPECT_EQ(failureOf(out->open()),
              "cannot write /nonexistent-dir/x.wav: No such file or directory");
    EXPECT_FALSE(out->write(numbered(10, 0)));
    EXPECT_EQ(out->delayFrames(), 0);
}

// What this back end did not write is someone's: neither the check nor the open changes a
// byte of it, and a path that is no regular file is not even opened (below). Each is refused
// with one line.
TEST_F(SoundWavFile, WhatIsNoRecordingOfOursIsRefusedUntouched) {
    std::vector<std::uint8_t> otherRate(44);
    {
        auto out = makeWavFileOutput(path, clock.paceClock());
        ASSERT_TRUE(succeeded(out->open()));
        out->close();
        otherRate = readBack().bytes;
        otherRate[24] = 0x80;  // 48,000 Hz
        otherRate[25] = 0xBB;
    }
    std::vector<std::uint8_t> extraChunk = readBack().bytes;
    std::memcpy(&extraChunk[36], "LIST", 4);
    const std::string notes = "shopping: bread, milk\n";
    struct Case {
        const char* label;
        std::vector<std::uint8_t> bytes;
        const char* why;
    };
    const char* noWav =
        "it is no WAV file of Tondel's (44,100 Hz 16-bit stereo), and is left as it is";
    const Case cases[] = {
        {"a text file", std::vector<std::uint8_t>(notes.begin(), notes.end()), noWav},
        {"a WAV at 48 kHz", otherRate, noWav},
        {"a WAV with a chunk before its data", extraChunk, noWav},
        {"a header cut short", std::vector<std::uint8_t>(otherRate.begin(), otherRate.begin() + 20),
         noWav},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        {
            std::ofstream file(path, std::ios::binary | std::ios::trunc);
            file.write(reinterpret_cast<const char*>(c.bytes.data()),
                       static_cast<std::streamsize>(c.bytes.size()));
        }
        auto out = makeWavFileOutput(path, clock.paceClock());
        EXPECT_EQ(failureOf(out->check()), "cannot write " + path + ": " + c.why);
        EXPECT_EQ(failureOf(out->open()), "cannot write " + path + ": " + c.why);
        EXPECT_FALSE(out->write(numbered(10, 0)));
        out->close();
        out.reset();
        EXPECT_EQ(readBack().bytes, c.bytes) << "the file was changed";
    }
}

TEST_F(SoundWavFile, WhatIsNoRegularFileIsNotOpened) {
    const std::string fifo = path + ".fifo";
    const std::string folder = path + ".d";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(folder);
    // Someone waiting to write into the FIFO: an open of ours for reading would let it go.
    const pid_t writer = ::fork();
    if (writer == 0) ::_exit(::open(fifo.c_str(), O_WRONLY) >= 0 ? 0 : 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // until it waits in open()
    // A FIFO with no writer would hold a plain open for ever, one with a writer waiting
    // would let it go.
    const std::pair<std::string, std::string> places[] = {
        {fifo, "it is a FIFO, not a regular file"},
        {folder, "it is a folder, not a regular file"},
        {"/dev/null", "it is a device, not a regular file"},
    };
    for (const auto& [place, why] : places) {
        SCOPED_TRACE(place);
        auto out = makeWavFileOutput(place, clock.paceClock());
        EXPECT_EQ(failureOf(out->check()), "cannot write " + place + ": " + why);
        EXPECT_EQ(failureOf(out->open()), "cannot write " + place + ": " + why);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(::waitpid(writer, nullptr, WNOHANG), 0) << "the FIFO was opened";
    ::kill(writer, SIGKILL);
    ::waitpid(writer, nullptr, 0);
    std::filesystem::remove(fifo);
    std::filesystem::remove(folder);
}

// The check a player makes of a path a running drive may be recording to: it reads, and
// neither makes, writes nor cuts short.
TEST_F(SoundWavFile, TheCheckChangesNothingAndTheOpenMakesAMissingFile) {
    auto out = makeWavFileOutput(path, clock.paceClock());
    EXPECT_TRUE(succeeded(out->check()));
    EXPECT_FALSE(std::filesystem::exists(path)) << "the check made the file";

    auto recording = makeWavFileOutput(path, clock.paceClock());
    ASSERT_TRUE(succeeded(recording->open()));
    writeChunks(*recording, 150);  // 1.5 s: the header is brought up to date once
    const WavFile before = readBack();
    EXPECT_TRUE(succeeded(makeWavFileOutput(path, clock.paceClock())->check()));
    EXPECT_EQ(readBack().bytes, before.bytes) << "the check wrote to a recording going on";
    writeChunks(*recording, 10);
    recording->close();
    EXPECT_EQ(readBack().samples(), numbered(160 * 441, 0));
}

// A stand-in for a disk that fills up: it takes `room` bytes of samples, part of a write if
// it must, and then fails as write(2) does on a full disk. The header's own place is there.
struct FullDisk {
    std::int64_t room = 0;
    int failures = 0;
    FileWrites writes() {
        FileWrites real = systemFileWrites();
        return {[this, real](int fd, const void* bytes, std::size_t size) -> ssize_t {
                    if (room <= 0) {
                        ++failures;
                        errno = ENOSPC;
                        return -1;
                    }
                    const auto n = std::min<std::size_t>(size, static_cast<std::size_t>(room));
                    const ssize_t written = real.append(fd, bytes, n);
                    if (written > 0) room -= written;
                    return written;
                },
                real.writeAt};
    }
};

TEST_F(SoundWavFile, AFullDiskFailsTheWriteWithTheReasonAndKeepsWhatReachedTheFile) {
    FullDisk disk{1000 * 4 + 6};  // 1000 frames and a half
    auto out = makeWavFileOutput(path, clock.paceClock(), kWavMaxDataBytes, disk.writes());
    ASSERT_TRUE(succeeded(out->open()));
    EXPECT_EQ(out->writeError(), "");
    writeChunks(*out, 2, 400);
    EXPECT_FALSE(out->write(numbered(400, 800))) << "a write the disk had no room for was taken";
    EXPECT_EQ(out->writeError(), "cannot write " + path + ": No space left on device");
    EXPECT_FALSE(out->write(numbered(1, 0))) << "the stream stays closed";

    WavFile wav = readBack();
    EXPECT_EQ(wav.dataSize(), 1001u * 4) << "the header does not hold what reached the file";
    EXPECT_EQ(wav.samples().size(), 1001u * 2 + 1) << "the half frame is in the file";
    wav.bytes.resize(44 + 1001 * 4);
    EXPECT_EQ(wav.samples(), numbered(1001, 0));

    // Still full: the stream opens (the header has its place) and the next write fails.
    ASSERT_TRUE(succeeded(out->open()));
    EXPECT_FALSE(out->write(numbered(400, 1001)));
    EXPECT_EQ(out->writeError(), "cannot write " + path + ": No space left on device");
    EXPECT_EQ(readBack().dataSize(), 1001u * 4);
}

TEST_F(SoundWavFile, AFullFileRefusesMoreAndStaysValid) {
    auto out = makeWavFileOutput(path, clock.paceClock(), 1000 * 4 + 3);
    ASSERT_TRUE(succeeded(out->open()));
    writeChunks(*out, 2, 500);
    EXPECT_FALSE(out->write(numbered(1, 1000))) << "a write past the RIFF size limit was taken";
    EXPECT_EQ(out->writeError(), "cannot write " + path + ": the file holds as much as a WAV can");
    EXPECT_FALSE(out->write(numbered(1, 1000))) << "the stream stays closed";

    const WavFile wav = readBack();
    EXPECT_EQ(wav.dataSize(), 4000u);
    EXPECT_EQ(wav.samples(), numbered(1000, 0));
}

}  // namespace
}  // namespace tondel::platform
