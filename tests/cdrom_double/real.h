// The C library's own functions behind the ones the double interposes, for the double's own
// use (its log and control file must not come back through the interposers).
#pragma once

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>

namespace cdrom_double {

struct RealCalls {
    int (*open)(const char*, int, ...);
    int (*openat)(int, const char*, int, ...);
    int (*close)(int);
    int (*ioctl)(int, unsigned long, ...);
    int (*stat)(const char*, struct stat*);
    int (*lstat)(const char*, struct stat*);
    int (*fstat)(int, struct stat*);
    int (*fstatat)(int, const char*, struct stat*, int);
    int (*statx)(int, const char*, int, unsigned int, struct statx*);
    int (*socket)(int, int, int);
    int (*bind)(int, const struct sockaddr*, socklen_t);
    int (*setsockopt)(int, int, int, const void*, socklen_t);
};

// Looked up once, on first use.
const RealCalls& real();

}  // namespace cdrom_double
