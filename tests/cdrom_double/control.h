// The control file (TONDEL_CDROM_DOUBLE_CONTROL): the buttons at the drive and the faults to
// inject. The whole file is the current wish list; whenever it changes (inode, size or
// times), it is read again and the drive made to match it:
//   tray open | tray closed        the tray moved by hand (an open tray stops play)
//   disc LAYOUT | disc none      the disc in the tray (a change sets media-changed)
//   skip FRAMES                    the drive's own skip button: a running play jumps on
//   readerror LBA | readerror A-B  READ CD of those sectors fails with a medium error
//   openerror EACCES|EBUSY|ENOENT|ENXIO   opening the node fails so
//   notcdrom                       the node is a plain character device again
// Read errors, open errors and notcdrom last as long as their lines stay in the file.
#pragma once

#include <sys/types.h>
#include <ctime>
#include <string>

#include "drive.h"
#include "log.h"

namespace cdrom_double {

class Control {
  public:
    explicit Control(std::string file) : path(std::move(file)) {}
    // Reads the file again if it changed and applies it to `drive`.
    void refresh(Drive& drive, const Log& log);

    int openError = 0;
    bool notCdrom = false;

  private:
    bool changed();
    void apply(const std::string& text, Drive& drive, const Log& log);
    void applyLine(const std::string& line, Drive& drive, const Log& log);

    std::string path;
    ino_t inode = 0;
    off_t size = -1;
    timespec modified{};
    timespec changedAt{};
    bool present = false;
};

}  // namespace cdrom_double
