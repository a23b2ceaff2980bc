// The digital reader of a hardware drive, through libcdio's cdda reader and paranoia against
// the CD drive test double. The reads are made as the audio thread makes them, four sectors
// at a time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numeric>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cdrom_double/double_samples.h"
#include "hardware/test_double.h"
#include "platform/audio/disc_audio.h"
#include "platform/cdrom/hardware/cdda_reader.h"
#include "platform/cdrom/hardware/cdda_source.h"

namespace tondel::platform {
namespace {

using namespace std::chrono_literals;
using testing::hardware::control;
using testing::hardware::env;
using testing::hardware::kDefaultDisc;
using testing::hardware::logText;
using testing::hardware::node;

constexpr std::int64_t kLeadIn = 150;  // absolute frame of LBA 0
constexpr std::int64_t kBlock = 4;     // sectors the audio thread reads at a time

std::vector<std::uint8_t> audioOf(std::int64_t lba, std::int64_t sectors) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(sectors) * kSectorBytes);
    for (std::int64_t i = 0; i < sectors; ++i) {
        cdrom_double::fillAudioSector(lba + i, &out[static_cast<std::size_t>(i) * kSectorBytes]);
    }
    return out;
}

bool silent(const std::vector<std::uint8_t>& bytes) {
    return std::ranges::all_of(bytes, [](std::uint8_t b) { return b == 0; });
}

const char* modeName(CddaReadMode mode) {
    return mode == CddaReadMode::Paranoia ? "Paranoia" : "Plain";
}

class CddaTest : public ::testing::Test {
  protected:
    void SetUp() override {
        control(kDefaultDisc);
        testing::hardware::clearLog();
    }
    void TearDown() override { control(kDefaultDisc); }

    // The reader as openCddaReader makes it, but for its waits: these reads come many times
    // faster than a play's (and slower builds read slower), so a read here may wait as long
    // as it takes. The waits themselves are the read-ahead's own test's.
    static std::unique_ptr<CddaReader> open(CddaReadMode mode = CddaReadMode::Plain,
                                            int speed = 4) {
        CddaSettings settings;
        settings.device = node();
        settings.mode = mode;
        settings.speed = speed;
        auto source = openCddaSource(settings);
        EXPECT_TRUE(source) << source.error();
        if (!source) return nullptr;
        ReadAheadSettings readAhead = readAheadFor(settings);
        readAhead.jumpWait = readAhead.catchUpWait = 30s;
        return std::make_unique<CddaReader>(*std::move(source), readAhead);
    }

    // Reads the sectors of LBAs [from, to) a block at a time and says where they differ from
    // the double's samples, or where a read said false.
    static ::testing::AssertionResult readsTheDisc(CddaReader& audio, std::int64_t from,
                                                   std::int64_t to) {
        std::vector<std::uint8_t> out(kBlock * kSectorBytes);
        for (std::int64_t lba = from; lba < to; lba += kBlock) {
            if (!audio.read(lba + kLeadIn, out)) {
                return ::testing::AssertionFailure() << "read at LBA " << lba << " said false";
            }
            if (out != audioOf(lba, kBlock)) {
                return ::testing::AssertionFailure() << "other samples at LBA " << lba;
            }
        }
        return ::testing::AssertionSuccess();
    }
};

// Whether the drive has been asked for a sector at or after `lba`.
bool readAsFarAs(std::int64_t lba) {
    std::istringstream lines(logText());
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("READCD ", 0) == 0 && std::stol(line.substr(7)) >= lba) return true;
    }
    return false;
}

class CddaModeTest : public CddaTest, public ::testing::WithParamInterface<CddaReadMode> {};

TEST_P(CddaModeTest, ReadsAWholeTrackAndAcrossTheBoundariesOnEitherSide) {
    std::unique_ptr<CddaReader> audio = open(GetParam());
    ASSERT_NE(audio, nullptr);
    // Track 2 is LBA 4500-8999: from the end of track 1 into the start of track 3.
    EXPECT_TRUE(readsTheDisc(*audio, 4400, 9100));
    EXPECT_FALSE(audio->discChanged());
}

TEST_P(CddaModeTest, AJumpReadsTheSectorsJumpedTo) {
    std::unique_ptr<CddaReader> audio = open(GetParam());
    ASSERT_NE(audio, nullptr);
    for (const std::int64_t lba : {100, 10234, 500, 13000, 4000}) {
        EXPECT_TRUE(readsTheDisc(*audio, lba, lba + 40)) << "after a jump to " << lba;
    }
}

TEST_P(CddaModeTest, AnUnreadableSectorIsSilenceAndThePlayGoesOn) {
    control("tray closed\ndisc 0,4500,9000,13500\nreaderror 5002\n");
    std::unique_ptr<CddaReader> audio = open(GetParam());
    ASSERT_NE(audio, nullptr);
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(readsTheDisc(*audio, 4900, 5000));
    std::vector<std::uint8_t> out(kBlock * kSectorBytes);
    EXPECT_FALSE(audio->read(5000 + kLeadIn, out));
    std::vector<std::uint8_t> expected = audioOf(5000, kBlock);
    std::fill_n(expected.begin() + 2 * kSectorBytes, kSectorBytes, 0);
    EXPECT_EQ(out, expected) << "sector 5002 silent, its neighbours as they are";
    EXPECT_TRUE(readsTheDisc(*audio, 5004, 5400));
    EXPECT_FALSE(audio->discChanged());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// However many sectors will not read, in a stretch or one here and there, each is silence,
// the reading goes on past them, and what was read before them still plays. The reading
// runs ahead into the fault before the play reads on.
TEST_P(CddaModeTest, SectorsThatWillNotReadAreSilenceHoweverMany) {
    struct Case {
        const char* what;
        std::vector<std::int64_t> bad;  // LBAs
        std::int64_t from;
        std::int64_t to;
    };
    std::vector<std::int64_t> scratch(160);
    std::iota(scratch.begin(), scratch.end(), 2000);
    std::vector<std::int64_t> isolated(210);  // one in each of the reader's 27-sector reads
    for (std::size_t i = 0; i < isolated.size(); ++i) {
        isolated[i] = 13 + 27 * static_cast<std::int64_t>(i);
    }
    for (const Case& c : {Case{"a scratch of 160 sectors", scratch, 1860, 2600},
                          Case{"210 sectors, one a read", isolated, 0, 5800}}) {
        SCOPED_TRACE(c.what);
        std::string faults = kDefaultDisc;
        for (const std::int64_t lba : c.bad) faults += "readerror " + std::to_string(lba) + "\n";
        control(faults);
        std::unique_ptr<CddaReader> audio = open(GetParam());
        ASSERT_NE(audio, nullptr);
        testing::hardware::clearLog();  // after the reader's own probes at open
        std::vector<std::uint8_t> out(kBlock * kSectorBytes);
        audio->read(c.from + kLeadIn, out);
        // The read-ahead holds 300 sectors: it reads 150 sectors into the scratch.
        for (int i = 0; i < 500 && !readAsFarAs(c.from + 290); ++i) {
            std::this_thread::sleep_for(10ms);
        }
        std::int64_t wrong = -1;
        for (std::int64_t lba = c.from; lba < c.to && wrong < 0; lba += kBlock) {
            audio->read(lba + kLeadIn, out);
            std::vector<std::uint8_t> expected = audioOf(lba, kBlock);
            for (std::int64_t i = 0; i < kBlock; ++i) {
                if (std::ranges::find(c.bad, lba + i) != c.bad.end()) {
                    std::fill_n(expected.begin() + i * kSectorBytes, kSectorBytes, 0);
                }
            }
            if (out != expected) wrong = lba;
        }
        EXPECT_EQ(wrong, -1) << "other samples from LBA " << wrong;
        EXPECT_FALSE(audio->discChanged());
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, CddaModeTest,
                         ::testing::Values(CddaReadMode::Plain, CddaReadMode::Paranoia),
                         [](const auto& test) { return modeName(test.param); });

TEST_F(CddaTest, WhatTheDriveDoesNotHoldReadsAsSilence) {
    control("tray closed\ndisc 0,4500,9000d,13500\n");
    std::unique_ptr<CddaReader> audio = open();
    ASSERT_NE(audio, nullptr);
    struct Case {
        const char* what;
        std::int64_t frame;
    };
    for (const Case& c : {Case{"before LBA 0", 0}, Case{"the data track", 9000 + kLeadIn},
                          Case{"past the lead-out", 13500 + kLeadIn}}) {
        std::vector<std::uint8_t> out(kBlock * kSectorBytes, 0xEE);
        EXPECT_TRUE(audio->read(c.frame, out)) << c.what;
        EXPECT_TRUE(silent(out)) << c.what;
    }
    // The last audio sectors before the data track still sound.
    EXPECT_TRUE(readsTheDisc(*audio, 8900, 9000));
}

// A disc put in is opened on every load: the drive should not seek all over it each time.
TEST_F(CddaTest, OpeningAndAPlayReadOnlyWhereThePlayIs) {
    std::unique_ptr<CddaReader> audio = open();
    ASSERT_NE(audio, nullptr);
    EXPECT_TRUE(readsTheDisc(*audio, 6000, 6100));
    audio.reset();
    std::istringstream lines(logText());
    int elsewhere = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("READCD ", 0) == 0 && std::stol(line.substr(7)) < 6000) ++elsewhere;
    }
    EXPECT_LE(elsewhere, 1) << "the cdda reader's own check of the drive, at most\n" << logText();
}

TEST_F(CddaTest, OpensAtTheSpeedAsked) {
    CddaSettings settings;
    settings.device = node();
    settings.speed = 2;
    auto audio = openCddaReader(settings);
    ASSERT_TRUE(audio) << audio.error();
    EXPECT_NE(logText().find("CDROM_SELECT_SPEED 2"), std::string::npos) << logText();
    std::vector<std::uint8_t> out(kBlock * kSectorBytes);
    EXPECT_TRUE((*audio)->read(300 + kLeadIn, out));
    EXPECT_EQ(out, audioOf(300, kBlock));
}

// Plays on after a change at the drive until the reader has met it (within the read-ahead's
// 4 s): then it reads silence.
TEST_F(CddaTest, ADiscChangedOrTakenOutWhilePlayingIsMet) {
    for (const char* change : {"disc 0,3000,6000", "tray open", "disc none"}) {
        SCOPED_TRACE(change);
        control("tray closed\ndisc 0,4500,9000,13500\n");
        std::unique_ptr<CddaReader> audio = open();
        ASSERT_NE(audio, nullptr);
        ASSERT_TRUE(readsTheDisc(*audio, 1000, 1100));
        control(std::string("tray closed\n") + change + "\n");
        std::vector<std::uint8_t> out(kBlock * kSectorBytes);
        std::int64_t lba = 1100;
        for (; !audio->discChanged() && lba < 1100 + 10 * 75; lba += kBlock) {
            audio->read(lba + kLeadIn, out);
        }
        EXPECT_TRUE(audio->discChanged()) << "played on to LBA " << lba;
        EXPECT_FALSE(audio->read(lba + kLeadIn, out));
        EXPECT_TRUE(silent(out));
    }
}

TEST_F(CddaTest, ClosingStopsTheReadingPromptly) {
    for (const CddaReadMode mode : {CddaReadMode::Plain, CddaReadMode::Paranoia}) {
        std::unique_ptr<CddaReader> audio = open(mode);
        ASSERT_NE(audio, nullptr);
        std::vector<std::uint8_t> out(kBlock * kSectorBytes);
        audio->read(2000 + kLeadIn, out);  // the read-ahead is now filling
        const auto before = std::chrono::steady_clock::now();
        audio.reset();
        EXPECT_LT(std::chrono::steady_clock::now() - before, 1s) << modeName(mode);
    }
}

TEST_F(CddaTest, OpeningFailsWithALineNamingTheDeviceAndTheReason) {
    struct Case {
        const char* control;
        std::string start;
    };
    for (const Case& c : {
             Case{"openerror ENOENT", "no such device: " + node()},
             Case{"openerror EACCES", "no permission to open " + node() + ": "},
             Case{"openerror EBUSY", node() + " is busy: another program is using the drive"},
             Case{"openerror ENXIO", "no drive answers at " + node() + " (no such device)"},
             Case{"notcdrom", node() + ": not a CD drive"},
             Case{"disc none", node() + ": no disc in the drive"},
             Case{"tray open", node() + ": the tray is open"},
         }) {
        control(std::string("tray closed\ndisc 0,4500,9000,13500\n") + c.control + "\n");
        CddaSettings settings;
        settings.device = node();
        ::testing::internal::CaptureStderr();
        const auto audio = openCddaReader(settings);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << c.control;
        ASSERT_FALSE(audio) << c.control;
        const std::string& error = audio.error();
        EXPECT_EQ(error.rfind(c.start, 0), 0U) << c.control << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

TEST_F(CddaTest, ADeviceThatIsNoCdDriveIsRefusedByName) {
    // A file that exists but is no drive: libcdio's cdda reader will not have it.
    const std::string file = env("TONDEL_HARDWARE_TEST_DIR") + "/not-a-drive";
    std::ofstream(file) << "hello";
    CddaSettings settings;
    settings.device = file;
    const auto audio = openCddaReader(settings);
    ASSERT_FALSE(audio);
    EXPECT_EQ(audio.error().rfind(file + ": not a CD drive", 0), 0U) << audio.error();
}

}  // namespace
}  // namespace tondel::platform
