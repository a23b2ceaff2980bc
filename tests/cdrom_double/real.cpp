/*
 * Finds the definitions that the dynamic linker would use after this object's own, and keeps them
 * in one table.
 */
#include "real.h"

#include <dlfcn.h>

namespace cdrom_double {

namespace {

template <typename F>
F nextSymbol(const char* name) {
    // RTLD_NEXT searches the objects loaded after this one, which is what skips the interposers. A
    // name that is not found gives a null pointer.
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

RealCalls lookUp() {
    RealCalls r{};
    r.open = nextSymbol<decltype(r.open)>("open");
    r.openat = nextSymbol<decltype(r.openat)>("openat");
    r.close = nextSymbol<decltype(r.close)>("close");
    r.ioctl = nextSymbol<decltype(r.ioctl)>("ioctl");
    r.stat = nextSymbol<decltype(r.stat)>("stat");
    r.lstat = nextSymbol<decltype(r.lstat)>("lstat");
    r.fstat = nextSymbol<decltype(r.fstat)>("fstat");
    r.fstatat = nextSymbol<decltype(r.fstatat)>("fstatat");
    r.statx = nextSymbol<decltype(r.statx)>("statx");
    r.socket = nextSymbol<decltype(r.socket)>("socket");
    r.bind = nextSymbol<decltype(r.bind)>("bind");
    r.setsockopt = nextSymbol<decltype(r.setsockopt)>("setsockopt");
    return r;
}

}  // namespace

const RealCalls& real() {
    // Initialising a local static is thread-safe, so simultaneous first callers share one table.
    static const RealCalls calls = lookUp();
    return calls;
}

}  // namespace cdrom_double
