#include "log.h"

#include <fcntl.h>
#include <unistd.h>

#include "real.h"

namespace cdrom_double {

// The file is opened for each line (a program that closes descriptors it does not know, as a
// daemon does, cannot close it under the double), and written with one write on O_APPEND, so
// that lines of several threads or processes never interleave.
void Log::line(const std::string& text) const {
    if (path.empty()) return;
    const int fd = real().open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const std::string out = text + "\n";
    const bool written = write(fd, out.data(), out.size()) == static_cast<ssize_t>(out.size());
    real().close(fd);
    (void)written;
}

}  // namespace cdrom_double
