// One shared library opened at run time, and its functions looked up by name.
#pragma once

#include "platform/internal.h"

#include <string>

namespace tondel::platform {

class SharedLibrary {
  public:
    // Opens the library by its soname; loaded() tells whether it could be.
    explicit SharedLibrary(const char* soname);

    bool loaded() const { return handle_ != nullptr; }
    // Why it is not loaded: the loader's words, or the first function it lacks.
    const std::string& error() const { return error_; }

    // The function of that name, with the type of its declaration (`F` a function pointer);
    // nullptr, and the library taken as not loaded, when it has none.
    template <typename F>
    F function(const char* name) {
        void* address = lookUp(name);
        return reinterpret_cast<F>(address);
    }

  private:
    void* lookUp(const char* name);

    void* handle_ = nullptr;
    std::string error_;
};

}  // namespace tondel::platform
