// The advice for a user refused a drive's node: a group to join only where joining it would
// let the user open the node.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/cdrom/hardware/node_access.h"

namespace tondel::platform {
namespace {

// A group of the machine's other than root's, by number and name.
std::optional<std::pair<gid_t, std::string>> someGroup() {
    // Tries the names in order and takes the first that exists with a number other than 0. An
    // empty result makes the tests skip.
    for (const char* name : {"cdrom", "disk", "daemon", "users"}) {
        if (const group* found = ::getgrnam(name); found != nullptr && found->gr_gid != 0) {
            // Copied at once, because getgrnam may reuse its storage on the next call.
            return std::pair<gid_t, std::string>{found->gr_gid, found->gr_name};
        }
    }
    return std::nullopt;
}

TEST(NodeAccess, AGroupIsNamedOnlyWhereItGrantsAccessAndIsNotRoots) {
    const auto other = someGroup();
    if (!other) GTEST_SKIP() << "no group but root's on this machine";
    const auto [gid, name] = *other;
    const std::string join =
        "the group '" + name + "' grants it (sudo adduser $USER " + name + ", then log in again)";
    // The expected wording where no group helps; the mode is shown as four octal digits without
    // the file type bits.
    const auto ask = [](const std::string& group, const char* mode) {
        return "no group of users may open it (group " + group + ", mode " + mode +
               "): ask the machine's administrator for access";
    };
    struct Case {
        mode_t mode;
        gid_t group;
        std::string advice;
    };
    // The group's read bit decides: 0660 and 0640 have it, while 0600 gives the group nothing and
    // 0620 gives write alone. Group 0 is never advised, even at 0660, and at 0666 the bits for
    // other users do not change the answer.
    for (const Case& c : {
             Case{S_IFBLK | 0660, gid, join},
             Case{S_IFBLK | 0640, gid, join},
             Case{S_IFBLK | 0600, gid, ask(name, "0600")},
             Case{S_IFBLK | 0620, gid, ask(name, "0620")},
             Case{S_IFBLK | 0660, 0, ask("root", "0660")},
             Case{S_IFCHR | 0666, 0, ask("root", "0666")},
         }) {
        EXPECT_EQ(accessAdvice(c.mode, c.group), c.advice)
            << std::oct << c.mode << " " << std::dec << c.group;
    }
}

// Every reader of a drive says the same for the same errno; a refused node names the group
// that would let the user in.
TEST(NodeAccess, AnOpenFailureIsOneLineForEachErrno) {
    const auto other = someGroup();
    if (!other) GTEST_SKIP() << "no group but root's on this machine";
    const auto [gid, name] = *other;
    // A writable array, since mkstemp puts the real name in place of the X's.
    char path[] = "/tmp/node-access-XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ::close(fd);
    // Changes the group alone, as -1 keeps the owner. An ordinary user may only hand a file to a
    // group they belong to, so this can fail, and the checks that name the group are then left
    // out.
    const bool grouped = ::chown(path, static_cast<uid_t>(-1), gid) == 0;
    // mkstemp creates the file with mode 0600, which would lead to the advice to ask the
    // administrator; 0660 gives the group its read bit.
    ASSERT_EQ(::chmod(path, 0660), 0);
    const std::string node = path;
    struct Case {
        int error;
        std::string line;
    };
    // The error number is passed in, not produced by a real open, so these lines can be tested on
    // a plain file that would open without trouble.
    for (const Case& c : {
             Case{ENOENT, "no such device: " + node},
             Case{ENXIO, "no drive answers at " + node + " (no such device)"},
             Case{ENODEV, "no drive answers at " + node + " (no such device)"},
             Case{EBUSY, node + " is busy: another program is using the drive"},
             Case{ENOMEDIUM, "no disc in the drive at " + node},
             Case{EIO, "cannot open " + node + ": " + std::strerror(EIO)},
         }) {
        EXPECT_EQ(openFailure(node, c.error), c.line) << c.error;
    }
    if (grouped) {
        const std::string refused = "no permission to open " + node + ": the group '" + name +
                                    "' grants it (sudo adduser $USER " + name +
                                    ", then log in again)";
        // EACCES and EPERM must read the same, with the group taken from the file as it now stands
        // on disk.
        EXPECT_EQ(openFailure(node, EACCES), refused);
        EXPECT_EQ(openFailure(node, EPERM), refused);
    }
    // With the file gone there is no owner group or mode to look up, so the same error falls back
    // to the general advice without a group.
    std::remove(path);
    EXPECT_EQ(openFailure(node, EACCES),
              "no permission to open " + node + ": ask the machine's administrator for access");
}

}  // namespace
}  // namespace tondel::platform
