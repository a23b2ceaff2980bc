// The advice for a user refused a drive's node: a group to join only where joining it would
// let the user open the node.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <grp.h>
#include <sys/stat.h>

#include "platform/cdrom/hardware/node_access.h"

namespace tondel::platform {
namespace {

// A group of the machine's other than root's, by number and name.
std::optional<std::pair<gid_t, std::string>> someGroup() {
    for (const char* name : {"cdrom", "disk", "daemon", "users"}) {
        if (const group* found = ::getgrnam(name); found != nullptr && found->gr_gid != 0) {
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
    const auto ask = [](const std::string& group, const char* mode) {
        return "no group of users may open it (group " + group + ", mode " + mode +
               "): ask the machine's administrator for access";
    };
    struct Case {
        mode_t mode;
        gid_t group;
        std::string advice;
    };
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

}  // namespace
}  // namespace tondel::platform
