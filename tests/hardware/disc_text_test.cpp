// What a hardware drive tells of its disc beside the TOC, met through the CD drive test
// double and libcdio's real calls: CD-Text (album and track fields, language blocks, their
// character codes) and the catalog number and ISRCs, read once per disc off the requests'
// path.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "hardware/test_double.h"
#include "platform/cdrom/cdrom.h"
#include "platform/cdrom/disc/disc_title.h"
#include "platform/cdrom/hardware/cd_text.h"
#include "platform/cdrom/hardware/hardware_cdrom.h"
#include "platform/cdrom/hardware/hardware_drive.h"
#include "support/drive_runtime.h"

namespace tondel::platform {
namespace {

using tondel::testing::eventually;
using namespace tondel::testing::hardware;

// Three audio tracks, starting at sectors 0, 4500 and 9000; the last number, 13500, is the
// lead-out and no track, so a disc with this layout has three entries in its track list. At 75
// sectors a second each track lasts 60 s.
constexpr const char* kLayout = "0,4500,9000,13500";

// The double's disc with the text file holding `lines` (tests/cdrom_double/disc_text.h).
std::string discWithText(const std::string& name, const std::string& lines,
                         const std::string& layout = kLayout) {
    // Only the text file is written here; the returned control text names its path, and the disc
    // changes when the caller hands that text to control(). The stream is a temporary, closed at
    // the end of its statement, so the file is complete before anyone can read it. A second call
    // with the same name overwrites the first file.
    const std::string path = env("TONDEL_HARDWARE_TEST_DIR") + "/" + name + ".text";
    std::ofstream(path) << lines;
    return "tray closed\ndisc " + layout + " " + path + "\n";
}

// Counts by plain substring, so a number at the end of `line` needs its newline: "isrc 1" would
// also match inside "isrc 10", "isrc 1\n" does not.
std::size_t countOf(const std::string& text, const std::string& line) {
    std::size_t count = 0;
    for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
        ++count;
    return count;
}

// Runs each test in both kinds of play; the parameter is true for analog. Environment, control
// file and log outlive a single test, so the fixture resets them around it.
class DiscTextTest : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        // The language block is chosen from these variables, so a locale set on the machine
        // running the tests would change which titles come out.
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) ::unsetenv(name);
        clearLog();
    }
    void TearDown() override {
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) ::unsetenv(name);
        control(kDefaultDisc);
    }

    // The drive's clock reads nowMs_ through the captured fixture, so the Cdrom must not outlive
    // the test. A failed open is reported here but still returns null.
    std::unique_ptr<Cdrom> open() {
        std::string error;
        std::unique_ptr<Cdrom> cdrom =
            orNull(makeHardwareCdrom({node(), GetParam() ? PlayMode::Analog : PlayMode::Digital,
                                      ReadMode::Plain, [this] { return nowMs_; }}),
                   error);
        EXPECT_NE(cdrom, nullptr) << error;
        return cdrom;
    }
    // Gives access to heldDisc() and mediaChanges() of the concrete drive. The cast is to a
    // reference, so a drive of another type throws instead of yielding null.
    static HardwareDrive& hardware(Cdrom& cdrom) {
        return dynamic_cast<HardwareDrive&>(*cdrom.drive());
    }
    // The disc as the drive reads it now.
    Disc heldDisc(const std::string& controlText) {
        // The disc is put in before the drive opens, so that the drive's first reading finds it.
        // The drive is gone again when this returns; CD-Text is there by then, but the catalog
        // number and ISRCs are read in the background and may be absent, so tests of those keep a
        // drive open and wait.
        control(controlText);
        const auto cdrom = open();
        std::optional<Disc> disc = hardware(*cdrom).heldDisc();
        EXPECT_TRUE(disc.has_value());
        return disc.value_or(Disc{});
    }

    // The drive's time in milliseconds. It moves only when a test adds to it, independently of
    // real time.
    std::int64_t nowMs_ = 1000;
};

std::string modeName(const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "Analog" : "Digital";
}

INSTANTIATE_TEST_SUITE_P(Play, DiscTextTest, ::testing::Bool(), modeName);

// Entry i belongs to track i + 1; a track without a title keeps its place as an empty string.
std::vector<std::string> trackTitles(const Disc& disc) {
    std::vector<std::string> titles;
    for (const DiscTrack& track : disc.tracks) titles.push_back(track.title);
    return titles;
}

TEST_P(DiscTextTest, AlbumFieldsAndTrackFieldsStayApart) {
    // Album only: no track takes the album's title.
    Disc disc = heldDisc(discWithText("album",
                                      "block 0x09 iso8859-1\n"
                                      "title 0 Caf\\xe9 Noir\n"
                                      "performer 0 Die \\xc4rzte\n"));
    // The doubled backslash puts the escape into the text file as four characters, \xe9. That ISO
    // 8859-1 byte must come out as the UTF-8 form of U+00E9.
    EXPECT_EQ(disc.title, "Caf\u00e9 Noir");
    EXPECT_EQ(disc.performer, "Die \u00c4rzte");
    EXPECT_EQ(trackTitles(disc), (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(disc.tracks[0].performer, "");

    // Per track, with a gap: track 2 has no title of its own.
    disc = heldDisc(discWithText("tracks",
                                 "block 0x09 ascii\n"
                                 "title 0 Album\n"
                                 "performer 0 Band\n"
                                 "title 1 Intro\n"
                                 "title 3 Finale\n"
                                 "performer 3 Guest\n"));
    EXPECT_EQ(disc.title, "Album");
    EXPECT_EQ(disc.performer, "Band");
    EXPECT_EQ(trackTitles(disc), (std::vector<std::string>{"Intro", "", "Finale"}));
    EXPECT_EQ(disc.tracks[0].performer, "");
    EXPECT_EQ(disc.tracks[2].performer, "Guest");
}

// Three blocks: English in ISO 8859-1, Japanese in MS-JIS (double-byte), German flagged
// ASCII but holding an ISO 8859-1 letter, as some discs are mastered.
constexpr const char* kThreeBlocks =
    "block 0x09 iso8859-1\n"
    "title 0 Caf\\xe9\n"
    "title 1 One\n"
    "block 0x69 msjis\n"
    "title 0 \\x93\\xfa\\x96\\x7b\n"
    "title 1 \\x82\\xa0\\x82\\xa2\n"
    "block 0x08 ascii\n"
    "title 0 B\\xe4r\n"
    "title 1 Eins\n";

TEST_P(DiscTextTest, TheBlockInTheUsersLanguageIsTakenElseTheFirst) {
    struct Case {
        const char* variable;
        const char* value;
        const char* album;
        const char* first;
    };
    // A locale is matched by its language: de_AT, with another country and no encoding, still
    // finds the German block. "C" names no language and falls back to the first block, as French
    // does for want of a block.
    const Case cases[] = {
        {"LANG", "ja_JP.UTF-8", "\u65e5\u672c", "\u3042\u3044"},
        {"LANG", "de_DE.UTF-8", "B\u00e4r", "Eins"},
        {"LC_MESSAGES", "de_AT", "B\u00e4r", "Eins"},
        {"LANG", "fr_FR.UTF-8", "Caf\u00e9", "One"},  // no French block
        {"LC_ALL", "C", "Caf\u00e9", "One"},
    };
    const std::string text = discWithText("blocks", kThreeBlocks);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.variable) + "=" + c.value);
        // All three go before one is set, since a variable left from the previous case could
        // outrank the new one. heldDisc() then opens a fresh drive, which makes its choice under
        // the new setting.
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) ::unsetenv(name);
        ::setenv(c.variable, c.value, 1);
        const Disc disc = heldDisc(text);
        EXPECT_EQ(disc.title, c.album);
        EXPECT_EQ(disc.tracks[0].title, c.first);
    }
}

TEST_P(DiscTextTest, NothingButCleanUtf8ComesOutOfTheText) {
    // A terminal's escape sequence and a bus-breaking byte in the packs, and a double-byte
    // block whose bytes are no MS-JIS.
    const Disc disc = heldDisc(discWithText("dirty",
                                            "block 0x09 iso8859-1\n"
                                            "title 0 Evil\\x1b]0;owned\\x07 Title\n"
                                            "title 1 C1\\x9b2J\n"
                                            "block 0x69 msjis\n"
                                            "title 0 \\xff\\xfe\\x80\n"));
    // With no language set the first block is used. The control bytes 1B and 07 are dropped and
    // the printable rest of the sequence stays as harmless text; in the next title the C1 control
    // 9B goes the same way, leaving "C12J".
    EXPECT_EQ(disc.title, "Evil]0;owned Title");
    EXPECT_EQ(disc.tracks[0].title, "C12J");
    ::setenv("LANG", "ja_JP.UTF-8", 1);
    const Disc japanese = heldDisc(discWithText("dirty",
                                                "block 0x69 msjis\n"
                                                "title 0 \\xff\\xfe\\x80\\x81\n"));
    // What invalid bytes turn into is not pinned down; the check is that cleaning the title once
    // more changes nothing, which an empty title also meets.
    EXPECT_EQ(cleanDiscText(japanese.title), japanese.title);
}

TEST_P(DiscTextTest, TheWindowTitleNamesTheTrackUnderThePickup) {
    control(discWithText("panel",
                         "block 0x09 iso8859-1\n"
                         "title 0 Album\n"
                         "performer 0 Band\n"
                         "title 1 Intro\n"
                         "title 2 Song\n"
                         "performer 2 Guest\n"));
    const auto cdrom = open();
    // Before any play the pickup is in track 1. That track has no performer of its own, so the
    // album's stands in; track 2 below names its own.
    EXPECT_EQ(cdrom->windowTitle(), "Tondel \u2014 1. Intro \u2014 Band");
    ASSERT_EQ(cdrom->drive()->play(frameOf(4500), 750), DeviceError::None);
    // Both clocks must move: a digital play advances on the drive's clock, the double's analog
    // play on real time.
    nowMs_ += 100;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(cdrom->windowTitle(), "Tondel \u2014 2. Song \u2014 Guest");
    cdrom->drive()->stopAudio();
}

TEST_P(DiscTextTest, CatalogAndIsrcsAreReadOncePerDisc) {
    const std::string codes =
        "catalog 4006381333931\n"
        "isrc 1 DEABC1200001\n"
        "isrc 2 DEABC1200002\n"
        "isrc 3 DEABC1200003\n";
    // The fourth track, at 13500, is a data track, and 20000 is the lead-out.
    control(discWithText("codes", codes, "0,4500,9000,13500d,20000"));
    const auto cdrom = open();
    HardwareDrive& drive = hardware(*cdrom);
    const std::uint64_t changes = drive.mediaChanges();
    // The codes are read off the requests' path, so the test polls for them. It waits for the
    // catalog alone and then checks the ISRCs at once, thus relying on the codes of a disc
    // appearing together.
    ASSERT_TRUE(eventually([&] { return !drive.heldDisc().value_or(Disc{}).catalog.empty(); }));
    const Disc disc = *drive.heldDisc();
    EXPECT_EQ(disc.catalog, "4006381333931");
    EXPECT_EQ(disc.tracks[0].isrc, "DEABC1200001");
    EXPECT_EQ(disc.tracks[2].isrc, "DEABC1200003");
    EXPECT_EQ(disc.tracks[3].isrc, "");        // a data track: not asked
    EXPECT_EQ(drive.mediaChanges(), changes);  // the codes are no change of disc

    // Status, position and play requests across all three audio tracks, with the drive's clock
    // moved on 300 ms each round, give the drive every occasion to read the codes again; the log
    // counts below show that it did not.
    for (int i = 0; i < 5; ++i) {
        DiskInfo info;
        QChannelInfo q;
        drive.diskInfo(info);
        drive.play(frameOf(std::int64_t{4500} * (i % 3)), 750);
        drive.qChannel(q);
        cdrom->frontPanel()->status();
        nowMs_ += 300;
    }
    drive.stopAudio();
    std::string log = logText();
    EXPECT_EQ(countOf(log, "READSUBCHANNEL mcn"), 1U);
    EXPECT_EQ(countOf(log, "READSUBCHANNEL isrc 1\n"), 1U);
    EXPECT_EQ(countOf(log, "READSUBCHANNEL isrc 3\n"), 1U);
    EXPECT_EQ(countOf(log, "READSUBCHANNEL isrc 4\n"), 0U);

    // Another disc: its own codes, none of the last one's.
    control(discWithText("other", "isrc 2 GBXYZ9900002\n", kLayout));
    // The drive looks at its device again only once its watch interval has passed on its own
    // clock.
    nowMs_ += kWatchMs;
    // This disc has no catalog number to wait for, so its one ISRC, on track 2, shows that the
    // reading is done.
    ASSERT_TRUE(eventually(
        [&] { return drive.heldDisc().value_or(Disc{}).tracks.at(1).isrc == "GBXYZ9900002"; }));
    EXPECT_EQ(drive.heldDisc()->catalog, "");
    EXPECT_EQ(drive.heldDisc()->tracks[0].isrc, "");
    // A disc without a catalog number is not asked again for one.
    for (int i = 0; i < 5; ++i) {
        DiskInfo info;
        drive.diskInfo(info);
        cdrom->frontPanel()->status();
        // Real time for the background reading to send another request, if it were going to.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        nowMs_ += 300;
    }
    log = logText();
    // One for each of the two discs, the second having answered without a number.
    EXPECT_EQ(countOf(log, "READSUBCHANNEL mcn"), 2U);
}

TEST_P(DiscTextTest, ASlowDriveKeepsNoRequestWaitingForTheCodes) {
    control(discWithText("slow", "catalog 4006381333931\nisrc 1 DEABC1200001\n") +
            "codedelay 1000\n");
    const auto started = std::chrono::steady_clock::now();
    {
        // The scope ends the drive before the last time check, so that check includes its
        // destruction.
        const auto cdrom = open();
        Drive& drive = *cdrom->drive();
        DiskInfo info;
        QChannelInfo q;
        EXPECT_EQ(drive.diskInfo(info), DeviceError::None);
        EXPECT_EQ(drive.play(frameOf(0), 750), DeviceError::None);
        EXPECT_EQ(drive.qChannel(q), DeviceError::None);
        cdrom->frontPanel()->status();
        const auto answered = std::chrono::steady_clock::now() - started;
        // Each code takes 1000 ms to read, so a request that waited for even one of them would
        // exceed this limit.
        EXPECT_LT(answered, std::chrono::milliseconds(700));
        EXPECT_EQ(hardware(*cdrom).heldDisc()->catalog, "");  // still being read
        drive.stopAudio();
    }
    // Going away waits for the one read under way, not for the rest.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2500));
}

TEST_P(DiscTextTest, ADiscTakenOutWhileItsCodesAreReadIsLeftAtOnce) {
    // Ten tracks at 300 ms an ISRC: 3.3 s to read them all.
    std::string tenTracks = "0";
    std::string isrcs;
    // Gives "0,1000,...,10000": ten tracks and the lead-out. The remainder turns track 10 into the
    // digit 0, which keeps its ISRC at twelve characters.
    for (int track = 1; track <= 10; ++track) {
        tenTracks += "," + std::to_string(track * 1000);
        isrcs +=
            "isrc " + std::to_string(track) + " DEABC120000" + std::to_string(track % 10) + "\n";
    }
    control(discWithText("ten", isrcs, tenTracks) + "codedelay 300\n");
    const auto cdrom = open();
    HardwareDrive& drive = hardware(*cdrom);
    // Swapped directly after the open, while the first disc's codes are still being read.
    control(discWithText("next", "catalog 4006381333931\n", kLayout) + "codedelay 300\n");
    const auto changed = std::chrono::steady_clock::now();
    nowMs_ += kWatchMs;
    ASSERT_TRUE(eventually([&] { return !drive.heldDisc().value_or(Disc{}).catalog.empty(); }));
    // The read under way, then the new disc's catalog and three ISRCs: 1.5 s, not 4.5.
    EXPECT_LT(std::chrono::steady_clock::now() - changed, std::chrono::milliseconds(2500));
    const Disc disc = *drive.heldDisc();
    EXPECT_EQ(disc.tracks.size(), 3U);
    // The new disc has no ISRCs, so a value here would be one carried over from the disc taken
    // out.
    EXPECT_EQ(disc.tracks[0].isrc, "");
}

}  // namespace
}  // namespace tondel::platform
