// The drive listing. The state comes from the kernel's CDROM_DRIVE_STATUS on a descriptor
// opened without waiting for a medium; vendor and model from a standard INQUIRY through
// SG_IO (the kernel lets a read-only descriptor send it), which every MMC drive answers.
#include "platform/cdrom/hardware/cd_drives.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <system_error>

#include <fcntl.h>
#include <linux/cdrom.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/printable_text.h"

namespace tondel::platform {
namespace {

namespace fs = std::filesystem;

// Finds drive nodes by name, asks each one for its state and identity, and formats the result as
// text. listCdDrives groups the matching names under the canonical path they lead to, so a node
// with several links is opened once. askDrive then holds one Descriptor for both queries: the
// status query decides whether the node is listed, and the identity query only adds to the entry.
// A node that can't be opened stays in the list, with the reason as its state. cdDriveLine works
// on a finished entry and touches no device.
bool digitsFrom(const std::string& name, std::size_t at) {
    return name.size() > at && std::all_of(name.begin() + static_cast<std::ptrdiff_t>(at),
                                           name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The three prefixes accept whatever follows them, so "cdrom1" and "dvdrw" pass. The short forms
// need a number to the very end: "sr0" passes, while "sr" and "sr0a" don't.
bool driveName(const std::string& name) {
    for (const char* prefix : {"cdrom", "cdrw", "dvd"}) {
        if (name.starts_with(prefix)) return true;
    }
    return (name.starts_with("sr") && digitsFrom(name, 2)) ||
           (name.starts_with("scd") && digitsFrom(name, 3));
}

class Descriptor {
  public:
    // O_NONBLOCK lets the open succeed with an empty or open tray, which is needed to report those
    // states.
    explicit Descriptor(const std::string& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor a second time.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd() const { return fd_; }

  private:
    int fd_;
};

// The state; nullopt for a node that is no CD drive.
std::optional<std::string> driveState(int fd) {
    // A failed ioctl returns -1 and lands in the default case, which is how other kinds of node
    // are recognised.
    switch (::ioctl(fd, CDROM_DRIVE_STATUS, CDSL_CURRENT)) {
        case CDS_DISC_OK: return "disc in";
        case CDS_NO_DISC: return "no disc";
        case CDS_TRAY_OPEN: return "tray open";
        case CDS_DRIVE_NOT_READY: return "not ready";
        case CDS_NO_INFO: return "no disc";
        default: return std::nullopt;
    }
}

// An INQUIRY field: printable, without the blanks that pad it.
std::string inquiryText(const std::uint8_t* bytes, std::size_t size) {
    std::string text =
        printableText(std::string_view(reinterpret_cast<const char*>(bytes), size), " ");
    const std::size_t end = text.find_last_not_of(' ');
    const std::size_t begin = text.find_first_not_of(' ');
    return end == std::string::npos ? "" : text.substr(begin, end - begin + 1);
}

// Any failure leaves vendor and model empty and the entry otherwise valid. The buffers can be
// locals because SG_IO returns only when the command is over.
void askIdentity(int fd, CdDriveEntry& drive) {
    std::array<std::uint8_t, 36> data{};
    // Byte 4 is the allocation length, tied to the buffer's size so the drive can't be asked for
    // more than fits.
    std::array<std::uint8_t, 6> command{0x12, 0, 0, 0, static_cast<std::uint8_t>(data.size()), 0};
    std::array<std::uint8_t, 32> sense{};
    sg_io_hdr_t io{};
    io.interface_id = 'S';
    io.dxfer_direction = SG_DXFER_FROM_DEV;
    io.cmd_len = static_cast<unsigned char>(command.size());
    io.cmdp = command.data();
    io.dxfer_len = static_cast<unsigned int>(data.size());
    io.dxferp = data.data();
    io.mx_sb_len = static_cast<unsigned char>(sense.size());
    io.sbp = sense.data();
    // In milliseconds, so a silent drive holds up the listing for about five seconds.
    io.timeout = 5000;
    // A zero from ioctl only says the request went through; the drive's own verdict is in info, so
    // both are checked.
    if (::ioctl(fd, SG_IO, &io) != 0 || (io.info & SG_INFO_OK_MASK) != SG_INFO_OK) return;
    drive.vendor = inquiryText(&data[8], 8);
    drive.model = inquiryText(&data[16], 16);
}

// The drive at `device`; nullopt when it answers as no CD drive.
std::optional<CdDriveEntry> askDrive(const std::string& device) {
    CdDriveEntry drive;
    drive.device = device;
    const Descriptor node(device);
    if (node.fd() < 0) {
        // errno is still the one open() set, so no other call may come between the constructor and
        // this line.
        drive.state = errno == EACCES ? "no permission" : std::strerror(errno);
        return drive;
    }
    const std::optional<std::string> state = driveState(node.fd());
    if (!state) return std::nullopt;
    drive.state = *state;
    askIdentity(node.fd(), drive);
    return drive;
}

std::string orDash(const std::string& text) {
    return text.empty() ? "-" : text;
}

}  // namespace

std::vector<CdDriveEntry> listCdDrives(const std::string& folder) {
    // Every name of a node, by the node's own path.
    std::map<std::string, std::vector<std::string>> names;
    std::error_code error;
    // A folder that can't be opened yields an end iterator, and the list comes out empty.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (!driveName(name)) continue;
        // A dangling link fails here and is skipped.
        const fs::path target = fs::canonical(entry.path(), error);
        if (error) continue;
        names[target.string()].push_back(entry.path().string());
    }
    std::vector<CdDriveEntry> drives;
    // The map's order sorts the drives as plain strings: /dev/sr10 comes before /dev/sr2.
    for (auto& [device, paths] : names) {
        std::optional<CdDriveEntry> drive = askDrive(device);
        if (!drive) continue;
        std::sort(paths.begin(), paths.end());
        for (const std::string& path : paths) {
            // The node's own path is already in device, so only the other names count as aliases.
            if (path != device) drive->aliases.push_back(path);
        }
        drives.push_back(std::move(*drive));
    }
    return drives;
}

std::string cdDriveLine(const CdDriveEntry& drive) {
    std::string also;
    for (const std::string& alias : drive.aliases) also += (also.empty() ? "" : " ") + alias;
    return printableLine(drive.device) + '\t' + orDash(drive.vendor) + '\t' + orDash(drive.model) +
           '\t' + drive.state + '\t' + orDash(printableLine(also));
}

}  // namespace tondel::platform
