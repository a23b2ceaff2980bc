/*
 * Turns a failed open of a drive's device node into one line for the user. openFailure picks the
 * wording from the errno; a refused permission goes on to accessAdvice, which stats the node and
 * judges from its mode and group whether joining that group would help.
 */
#include "platform/cdrom/hardware/node_access.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <grp.h>
#include <sys/stat.h>

namespace tondel::platform {
namespace {

constexpr const char* kAskForIt = "ask the machine's administrator for access";

std::string groupName(gid_t group) {
    std::array<char, 4096> buffer{};
    struct group entry {};
    struct group* found = nullptr;
    if (::getgrgid_r(group, &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr) {
        return std::to_string(group);
    }
    // gr_name points into the local buffer, so the copy into the returned string has to be made
    // here, before the buffer goes.
    return found->gr_name;
}

}  // namespace

std::string accessAdvice(mode_t mode, gid_t group) {
    const std::string name = groupName(group);
    if (group != 0 && (mode & S_IRGRP) != 0) {
        return "the group '" + name + "' grants it (sudo adduser $USER " + name +
               ", then log in again)";
    }
    std::array<char, 8> bits{};
    // The mask drops the file type bits, which leaves at most four octal digits: a node of mode
    // 0660 prints as "0660" and fits the eight bytes with its terminator.
    std::snprintf(bits.data(), bits.size(), "%04o", static_cast<unsigned>(mode & 07777));
    return "no group of users may open it (group " + name + ", mode " + bits.data() +
           "): " + kAskForIt;
}

std::string accessAdvice(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return kAskForIt;
    return accessAdvice(info.st_mode, info.st_gid);
}

std::string openFailure(const std::string& path, int error) {
    switch (error) {
        case ENOENT: return "no such device: " + path;
        case ENXIO:
        case ENODEV: return "no drive answers at " + path + " (no such device)";
        case EACCES:
        case EPERM: return "no permission to open " + path + ": " + accessAdvice(path);
        case EBUSY: return path + " is busy: another program is using the drive";
        case ENOMEDIUM: return "no disc in the drive at " + path;
        default: return "cannot open " + path + ": " + std::strerror(error);
    }
}

}  // namespace tondel::platform
