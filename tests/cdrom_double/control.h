// The control file (TONDEL_CDROM_DOUBLE_CONTROL): the buttons at the drive and the faults to
// inject. The whole file is the current wish list; whenever it changes (inode, size or
// modification time), it is read again and the drive made to match it:
//   tray open | tray closed        the tray moved by hand (an open tray stops play)
//   disc LAYOUT [TEXT] | disc none  the disc in the tray (a change sets media-changed), with
//                                  the CD-Text, MCN and ISRCs of the file TEXT (disc_text.h)
//   skip FRAMES                    the drive's own skip button: a running play jumps on
//   button eject                   the drive's own eject button: opens the tray unless the
//                                  door is held (locked, or open for data)
//   readerror LBA | readerror A-B  READ CD of those sectors fails with a medium error
//   openerror EACCES|EBUSY|ENOENT|ENXIO   opening the node fails so
//   notcdrom                       the node is a plain character device again
//   codedelay MS                   READ SUB-CHANNEL of the MCN or an ISRC takes MS, as on
//                                  a slow drive (other requests are answered meanwhile)
//   kernelpoll off | kernelpoll MS the kernel polls the disk for media changes every MS
//                                  (2000 without the line), or not at all
// Read errors, open errors, notcdrom, codedelay and kernelpoll last as long as their lines stay.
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
    static constexpr long defaultKernelPollMs = 2000;
    long kernelPollMs = defaultKernelPollMs;  // 0: the kernel does not poll the disk

  private:
    bool changed();
    void apply(const std::string& text, Drive& drive, const Log& log);
    void applyLine(const std::string& line, Drive& drive, const Log& log);

    std::string path;
    ino_t inode = 0;
    off_t size = -1;
    timespec modified{};
    bool present = false;
};

}  // namespace cdrom_double
