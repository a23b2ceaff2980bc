// One shared library opened at run time, and its functions looked up by name; and the one way
// a library's table of functions is written: a list of the names, each once, whose types are
// those of the library's own header.
//
//     #define TONDEL_FOO_FUNCTIONS(F) F(foo_open) F(foo_close)
//     TONDEL_LIBRARY_TABLE(FooLibrary, TONDEL_FOO_FUNCTIONS);
//     const FooLibrary& foo = loadedLibrary<FooLibrary>("libfoo.so.1");
//     if (Done opened = foo.opened("the foo library"); opened) foo.foo_open(...);
#pragma once

#include "platform/internal.h"

#include <string>

#include "platform/result.h"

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

    // Done when loaded with every function looked up; else one line naming `what` and why.
    Done opened(const std::string& what) const;

  private:
    void* lookUp(const char* name);

    std::string soname_;
    void* handle_ = nullptr;
    std::string error_;
};

// The table of a library's functions, opened once for the process on the first call (the
// look-up thread and the drive's loop may both be first).
template <typename Table>
const Table& loadedLibrary(const char* soname) {
    static const Table table(soname);
    return table;
}

}  // namespace tondel::platform

// One member per function, named as the library names it and typed by its declaration.
// NOLINTNEXTLINE(bugprone-macro-parentheses): `name` is the member's name, no expression.
#define TONDEL_LIBRARY_MEMBER(name) decltype(&::name) name = nullptr;
#define TONDEL_LIBRARY_LOOK_UP(name) name = library.function<decltype(&::name)>(#name);

// `Table`: the library and a pointer to each function `LIST` names (LIST(F) gives F(name) for
// each). A function the library lacks leaves it not loaded, that function named as the reason.
#define TONDEL_LIBRARY_TABLE(Table, LIST)                                                     \
    struct Table {                                                                            \
        explicit Table(const char* soname) : library(soname) { LIST(TONDEL_LIBRARY_LOOK_UP) } \
        ::tondel::platform::Done opened(const std::string& what) const {                      \
            return library.opened(what);                                                      \
        }                                                                                     \
        ::tondel::platform::SharedLibrary library;                                            \
        LIST(TONDEL_LIBRARY_MEMBER)                                                           \
    }
