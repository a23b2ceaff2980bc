// dlopen and dlsym. A library is opened once for the life of the process and never closed:
// its threads (PulseAudio's) may outlive the output that started them.
#include "platform/shared_library.h"

#include <dlfcn.h>

namespace tondel::platform {

SharedLibrary::SharedLibrary(const char* soname) : soname_(soname) {
    handle_ = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* why = ::dlerror();
        error_ = why != nullptr ? why : soname_ + ": cannot be loaded";
    }
}

void* SharedLibrary::lookUp(const char* name) {
    if (handle_ == nullptr) return nullptr;
    void* address = ::dlsym(handle_, name);
    if (address == nullptr) {
        error_ = soname_ + " has no " + name;
        handle_ = nullptr;
    }
    return address;
}

Done SharedLibrary::opened(const std::string& what) const {
    if (loaded()) return {};
    return Failure{what + " (" + soname_ + ") cannot be loaded (" + error_ + ")"};
}

}  // namespace tondel::platform
