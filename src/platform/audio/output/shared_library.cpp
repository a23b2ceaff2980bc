// dlopen and dlsym. A library is opened once for the life of the process and never closed:
// its threads (PulseAudio's) may outlive the output that started them.
#include "platform/audio/output/shared_library.h"

#include <dlfcn.h>

namespace tondel::platform {

SharedLibrary::SharedLibrary(const char* soname) {
    handle_ = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* why = ::dlerror();
        error_ = why != nullptr ? why : std::string(soname) + ": cannot be loaded";
    }
}

void* SharedLibrary::lookUp(const char* name) {
    if (handle_ == nullptr) return nullptr;
    void* address = ::dlsym(handle_, name);
    if (address == nullptr) {
        error_ = std::string("the sound library has no ") + name;
        handle_ = nullptr;
    }
    return address;
}

}  // namespace tondel::platform
