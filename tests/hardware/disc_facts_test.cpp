// What a hardware drive tells of its disc, through the CD drive test double: the disc
// report and its IDs from the device's TOC, in both kinds of play; and the drive listing of
// a folder in which several names lead to the double's node.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#ifdef TONDEL_HAVE_DISCID
#include <discid/discid.h>
#endif

#include "hardware/test_double.h"
#include "platform/cdrom/hardware/cd_drives.h"
#include "platform/cdrom/hardware/hardware_cdrom.h"
#include "platform/cdrom/hardware/hardware_drive.h"
#include "platform/cdrom/remote/remote_drive.h"
#include "platform/drive/drive_requests.h"
#include "support/image_files.h"

namespace tondel::platform {
namespace {

namespace fs = std::filesystem;
using namespace tondel::testing::hardware;

class HardwareDiscFacts : public ::testing::TestWithParam<bool> {};

std::string playName(const ::testing::TestParamInfo<bool>& param) {
    return param.param ? "Analog" : "Digital";
}

INSTANTIATE_TEST_SUITE_P(Play, HardwareDiscFacts, ::testing::Bool(), playName);

std::string valueOf(const std::vector<std::string>& lines, const std::string& key) {
    for (const std::string& line : lines) {
        if (line.starts_with(key + ": ")) return line.substr(key.size() + 2);
    }
    return "";
}

TEST_P(HardwareDiscFacts, TheDiscsReportAndIdsComeFromTheDevicesToc) {
    // Two audio tracks, then a data track: an Enhanced CD.
    control("tray closed\ndisc 0,13500,27000d,40500\n");
    std::int64_t nowMs = 1000;
    const auto clock = [&nowMs] { return nowMs; };
    std::string error;
    std::unique_ptr<Cdrom> cdrom =
        orNull(makeHardwareCdrom({node(), GetParam() ? PlayMode::Analog : PlayMode::Digital,
                                  ReadMode::Plain, clock}),
               error);
    ASSERT_NE(cdrom, nullptr) << error;
    DriveHolding holding(clock, std::move(cdrom));
    holding.source = node();
    const auto ask = [&](const Message& request) {
        return std::optional(answerRequest(holding, request).reply);
    };
    const DiscLinesAnswer answer = askDiscLines(ask);
    ASSERT_TRUE(answer.answered);
    const std::vector<std::string>& lines = answer.lines;
    EXPECT_EQ(valueOf(lines, "disc"), node());
    EXPECT_EQ(valueOf(lines, "tracks"), "3");
    EXPECT_EQ(valueOf(lines, "lead-out"), "09:02:00");  // LBA 40500 + 150
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(std::vector(lines.end() - 3, lines.end()),
              (std::vector<std::string>{"01\t00:02:00\t03:00\taudio", "02\t03:02:00\t03:00\taudio",
                                        "03\t06:02:00\t03:00\tdata"}));
#ifdef TONDEL_HAVE_DISCID
    // libdiscid's own over the TOC: MusicBrainz counts the audio session, which ends a
    // session gap before the data track; freedb counts all three.
    int audio[100] = {27150 - 11400, 150, 13650};
    int all[100] = {40650, 150, 13650, 27150};
    DiscId* id = discid_new();
    ASSERT_TRUE(discid_put(id, 1, 2, audio));
    EXPECT_EQ(valueOf(lines, "musicbrainz"), discid_get_id(id));
    ASSERT_TRUE(discid_put(id, 1, 3, all));
    EXPECT_EQ(valueOf(lines, "freedb"), discid_get_freedb_id(id));
    discid_free(id);
#endif

    control("tray open\ndisc 0,13500,27000d,40500\n");
    nowMs += kWatchMs;
    EXPECT_EQ(askDiscLines(ask).refusal, "the tray is open");
    control(kDefaultDisc);
}

TEST(HardwareDriveList, NamesOfOneNodeAreOneDriveWithItsVendorModelAndState) {
    const tondel::testing::ImageFolder folder;
    fs::create_symlink(node(), folder / "sr0");
    fs::create_symlink(folder / "sr0", folder / "cdrom");
    fs::create_symlink(node(), folder / "sda");  // not a drive's name
    folder.write("dvd", std::string("a file"));  // a drive's name, but no drive
    const std::string device = fs::canonical(node()).string();
    const std::vector<std::string> aliases = {folder / "cdrom", folder / "sr0"};

    struct Case {
        const char* control;
        const char* state;
    };
    for (const Case& c :
         {Case{"tray closed\ndisc 0,4500,9000\n", "disc in"},
          Case{"tray closed\ndisc none\n", "no disc"}, Case{"tray open\n", "tray open"}}) {
        SCOPED_TRACE(c.state);
        control(c.control);
        const std::vector<CdDriveEntry> drives = listCdDrives(folder / "");
        ASSERT_EQ(drives.size(), 1u);
        EXPECT_EQ(drives[0].device, device);
        EXPECT_EQ(drives[0].aliases, aliases);
        EXPECT_EQ(drives[0].vendor, "TONDEL");
        EXPECT_EQ(drives[0].model, "CD DRIVE DOUBLE");
        EXPECT_EQ(drives[0].state, c.state);
        EXPECT_EQ(cdDriveLine(drives[0]), device + "\tTONDEL\tCD DRIVE DOUBLE\t" + c.state + "\t" +
                                              aliases[0] + " " + aliases[1]);
    }
    control(kDefaultDisc);
    EXPECT_TRUE(listCdDrives(folder / "none").empty());
}

}  // namespace
}  // namespace tondel::platform
