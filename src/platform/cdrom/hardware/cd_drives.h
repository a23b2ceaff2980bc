// The machine's CD drives as `tondel-drive drives` lists them, found among the device nodes
// of a folder (/dev) by their names: cdrom*, cdrw*, dvd*, sr<N>, scd<N>. Names that lead to
// the same node (/dev/cdrom a link to /dev/sr0) are one drive. Each is asked for its vendor
// and model (SCSI INQUIRY) and whether it holds a disc; no drive process is needed.
#pragma once

#include "platform/internal.h"

#include <string>
#include <vector>

namespace tondel::platform {

struct CdDriveEntry {
    std::string device;                // the node itself, every link resolved
    std::vector<std::string> aliases;  // the folder's other names for it, sorted
    std::string vendor;                // empty when the drive does not say
    std::string model;
    // "disc in", "no disc", "tray open", "not ready", or why the drive could not be asked
    // ("no permission", say).
    std::string state;
};

// The drives in `folder`, sorted by device; nodes that answer as no CD drive are left out.
std::vector<CdDriveEntry> listCdDrives(const std::string& folder = "/dev");

// One line: device, vendor, model, state and the other names (space-separated), each
// field apart by a tab; "-" for a field the drive leaves empty.
std::string cdDriveLine(const CdDriveEntry& drive);

}  // namespace tondel::platform
