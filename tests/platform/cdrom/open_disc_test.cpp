// Opening a --disc value, and the CD set-ups the --cdrom values make.
#include <gtest/gtest.h>

#include "platform/cdrom/cdrom.h"
#include "platform/cdrom/open_disc.h"
#include "support/result_check.h"

namespace tondel::platform {
namespace {

using tondel::testing::failureOf;

TEST(OpenDisc, NamesOpenTheirDiscsAndOthersGiveOneLine) {
    struct Case {
        const char* value;
        const char* disc;  // nullptr: no disc
        int lastTrack;
        const char* error;
    };
    const Case cases[] = {
        {"demo", "demo", 12, ""},
        {"mixed", "mixed", 6, ""},
        {"empty", nullptr, 0, ""},
        {"Demo", nullptr, 0, "unknown disc 'Demo'"},
        {"", nullptr, 0, "unknown disc ''"},
    };
    for (const Case& c : cases) {
        const OpenedDisc opened = openDisc(c.value);
        EXPECT_EQ(failureOf(opened), c.error) << c.value;
        EXPECT_EQ(opened.ok(), std::string_view(c.error).empty()) << c.value;
        ASSERT_EQ((opened && opened->has_value()), c.disc != nullptr) << c.value;
        if (!opened || !*opened) continue;
        EXPECT_EQ((*opened)->name, c.disc);
        EXPECT_EQ(lastTrackNumber(**opened), c.lastTrack) << c.value;
    }
}

// Every name the command line offers opens, and nothing else is offered.
TEST(OpenDisc, EveryListedNameOpens) {
    for (std::string_view name : discNames()) {
        EXPECT_TRUE(isDiscName(name));
        EXPECT_TRUE(openDisc(name).ok()) << name;
    }
    EXPECT_FALSE(isDiscName("bogus"));
}

TEST(CdromBackEnds, EachSourceMakesItsSetUp) {
    struct Case {
        const char* source;
        bool extension;
        bool drive;  // and its front panel and play state
    };
    // "virtual", the drive in its own process, is tested with a drive running; "auto" and
    // DEVICE, the hardware drives, with the CD drive test double.
    const Case cases[] = {
        {"builtin", true, true}, {"none", false, false}, {"nodrive", true, false}};
    ASSERT_EQ(cdromBackEnds().size(), std::size(cases) + 3);
    for (const Case& c : cases) {
        ASSERT_NE(findCdromBackEnd(c.source), nullptr) << c.source;
        const auto made = makeCdrom(c.source, {"short", [] { return 0; }});
        ASSERT_TRUE(made) << made.error();
        const std::unique_ptr<Cdrom>& cdrom = *made;
        EXPECT_EQ(cdrom->extension() != nullptr, c.extension) << c.source;
        EXPECT_EQ(cdrom->drive() != nullptr, c.drive) << c.source;
        EXPECT_EQ(cdrom->frontPanel() != nullptr, c.drive) << c.source;
        EXPECT_EQ(cdrom->playState() != nullptr, c.drive) << c.source;
        // What a drive elsewhere or a hardware drive has, a set-up in this process has not:
        // the machine keeps a mixer chip of its own, nothing is said at exit, nothing waited
        // for, and the drive changes only when asked.
        EXPECT_EQ(cdrom->forwardedMixer(), nullptr) << c.source;
        EXPECT_EQ(cdrom->exitNotes(), nullptr) << c.source;
        EXPECT_EQ(cdrom->awaitedDrive(), nullptr) << c.source;
        EXPECT_EQ(cdrom->driveVolume(), nullptr) << c.source;
        EXPECT_EQ(cdrom->mediaWatch(), nullptr) << c.source;
    }
    EXPECT_EQ(cdromBackEnds().front().name, "virtual");  // the default
}

TEST(CdromBackEnds, UnknownSourceIsAnError) {
    const auto made = makeCdrom("sr0", {"demo", [] { return 0; }});
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error(), "unknown CD-ROM source 'sr0'");
    EXPECT_EQ(findCdromBackEnd("Virtual"), nullptr);
    // DEVICE stands for any value with a "/", and is not a value itself.
    EXPECT_EQ(findCdromBackEnd("DEVICE"), nullptr);
    ASSERT_NE(findCdromBackEnd("/dev/sr0"), nullptr);
    EXPECT_EQ(findCdromBackEnd("/dev/sr0")->name, "DEVICE");
    EXPECT_EQ(findCdromBackEnd("./cdrom")->name, "DEVICE");
}

// The front panel and the drive the extension serves are one drive.
TEST(CdromBackEnds, ThePanelPressesTheDriveTheExtensionServes) {
    std::int64_t nowMs = 0;
    const auto made = makeCdrom("builtin", {"short", [&] { return nowMs; }});
    ASSERT_TRUE(made);
    const std::unique_ptr<Cdrom>& cdrom = *made;
    ASSERT_EQ(cdrom->drive()->play(msfFrames(0, 2, 0), 750), DeviceError::None);
    EXPECT_EQ(cdrom->playState()->read().mode, AudioMode::Playing);
    ASSERT_TRUE(cdrom->frontPanel()->eject());
    EXPECT_NE(cdrom->drive()->deviceStatus() & kStatusDoorOpen, 0u);
    EXPECT_EQ(cdrom->playState()->read().mode, AudioMode::Idle);
    ASSERT_TRUE(cdrom->frontPanel()->remove());
    ASSERT_TRUE(cdrom->frontPanel()->insert("demo"));
    ASSERT_TRUE(cdrom->frontPanel()->close());
    nowMs = 5000;
    DiskInfo info;
    ASSERT_EQ(cdrom->drive()->diskInfo(info), DeviceError::None);
    EXPECT_EQ(info.highestTrack, 12);
}

}  // namespace
}  // namespace tondel::platform
