// The kernel's media-change announcements: which uevent messages are a change on our disk,
// and which sysfs settings say the kernel polls the disk at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cdrom/hardware/media_events.h"

namespace tondel::platform {
namespace {

// A message as the kernel sends it: the fields, each ended by a NUL.
std::string message(const std::vector<std::string>& fields) {
    // Adding the character '\0' appends a real NUL byte; the string literal "\0" would count as
    // empty and add nothing.
    std::string text;
    for (const std::string& field : fields) text += field + '\0';
    return text;
}

// The tests replace fields by position: 0 is the header, 1 the action, 3 the subsystem, 4 the
// media event, 9 the major and 10 the minor number. MINOR has to stay last, because one case cuts
// off the final byte to leave that field without its NUL.
const std::vector<std::string> kSr0Change = {
    "change@/devices/pci0000:00/0000:00:17.0/ata2/host1/target1:0:0/1:0:0:0/block/sr0",
    "ACTION=change",
    "DEVPATH=/devices/pci0000:00/0000:00:17.0/ata2/host1/target1:0:0/1:0:0:0/block/sr0",
    "SUBSYSTEM=block",
    "DISK_MEDIA_CHANGE=1",
    "DEVNAME=sr0",
    "DEVTYPE=disk",
    "DISKSEQ=12",
    "SEQNUM=4711",
    "MAJOR=11",
    "MINOR=0"};

// Works on its own copy, so kSr0Change stays whole for the next case, and calls can be nested to
// change two fields. An index past the end throws from at().
std::vector<std::string> with(std::vector<std::string> fields, std::size_t index,
                              const std::string& field) {
    fields.at(index) = field;
    return fields;
}

TEST(MediaEvents, OnlyAMediaEventOnOurDiskCounts) {
    const DiskNumber sr0{11, 0};
    const std::string change = message(kSr0Change);
    struct Case {
        const char* what;
        std::string text;
        bool counts;
    };
    // Most rows spoil one thing in a message that would otherwise count. MINOR=01 begins with our
    // "0", so a match by prefix would wrongly take it. The rebroadcast holds the whole kernel
    // message after its first NUL, so the header must be the very first field. The overlong one
    // still ends in a NUL, which leaves its length as the reason to refuse it.
    const std::vector<Case> cases = {
        {"a media change on sr0", change, true},
        {"the drive's eject button", message(with(kSr0Change, 4, "DISK_EJECT_REQUEST=1")), true},
        {"another disk", message(with(with(kSr0Change, 9, "MAJOR=8"), 10, "MINOR=16")), false},
        {"another minor of the same major", message(with(kSr0Change, 10, "MINOR=1")), false},
        {"a minor that only begins like ours", message(with(kSr0Change, 10, "MINOR=01")), false},
        {"another action",
         message(with(with(kSr0Change, 0, "add@/devices/x/block/sr0"), 1, "ACTION=add")), false},
        {"a change that is no media event", message(with(kSr0Change, 4, "RESIZE=1")), false},
        {"a media event turned off", message(with(kSr0Change, 4, "DISK_MEDIA_CHANGE=0")), false},
        {"another subsystem", message(with(kSr0Change, 3, "SUBSYSTEM=scsi")), false},
        {"cut off before its minor ends", change.substr(0, change.size() - 1), false},
        {"cut off in the middle", change.substr(0, change.size() / 2), false},
        {"no header",
         message(
             {"ACTION=change", "SUBSYSTEM=block", "DISK_MEDIA_CHANGE=1", "MAJOR=11", "MINOR=0"}),
         false},
        {"udev's rebroadcast", "libudev" + std::string(1, '\0') + change, false},
        {"empty", "", false},
        {"NULs alone", std::string(64, '\0'), false},
        {"text without a NUL", "change@/block/sr0 ACTION=change MAJOR=11 MINOR=0", false},
        {"too long to be the kernel's", change + std::string(9000, 'x') + '\0', false},
    };
    for (const Case& c : cases) {
        // The label is printed instead of the text, which is full of NULs.
        EXPECT_EQ(announcesMediaChange(c.text, sr0), c.counts) << c.what;
    }
    // The message refused above for 11:0 counts for 8:16, although its path and DEVNAME still say
    // sr0.
    EXPECT_TRUE(announcesMediaChange(message(with(with(kSr0Change, 9, "MAJOR=8"), 10, "MINOR=16")),
                                     DiskNumber{8, 16}))
        << "the disk is told by its numbers";
}

// The events list must hold media_change as a whole word. Then the disk's own interval decides:
// above zero it polls, 0 turns polling off whatever the default, and -1 hands the choice to the
// default, which must itself be above zero. So "-1" with "2000" polls and "-1" with "0" or an
// empty default does not. Another negative number, trailing letters or an empty setting counts as
// no polling.
TEST(MediaEvents, TheKernelPollsADiskThatReportsMediaChangesAtAnIntervalAboveZero) {
    struct Case {
        const char* events;
        const char* pollMsecs;
        const char* defaultPollMsecs;
        bool polls;
    };
    const std::vector<Case> cases = {
        {"media_change eject_request\n", "2000\n", "0\n", true},
        {"eject_request media_change\n", "500\n", "", true},
        {"media_change eject_request\n", "0\n", "2000\n", false},
        {"media_change eject_request\n", "-1\n", "2000\n", true},
        {"media_change eject_request\n", "-1\n", "0\n", false},
        {"media_change\n", "-1\n", "", false},
        {"eject_request\n", "2000\n", "2000\n", false},
        {"", "2000\n", "2000\n", false},  // a driver that does not tell user space
        {"media_changer\n", "2000\n", "2000\n", false},
        {"media_change\n", "-2\n", "2000\n", false},
        {"media_change\n", "2000ms\n", "2000\n", false},
        {"media_change\n", "", "2000\n", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kernelPollsDisk(c.events, c.pollMsecs, c.defaultPollMsecs), c.polls)
            << c.events << " / " << c.pollMsecs << " / " << c.defaultPollMsecs;
    }
}

// /dev/null exists but is a character device, and the other path does not exist; both give a null
// pointer, which a caller has to check for.
TEST(MediaEvents, NoneComeForANodeThatIsNoBlockDevice) {
    EXPECT_EQ(MediaEvents::open("/dev/null"), nullptr);
    EXPECT_EQ(MediaEvents::open("/nonexistent/sr0"), nullptr);
}

}  // namespace
}  // namespace tondel::platform
