// A library opened at run time: its functions found by name, and a library or a function
// that is not there named in the reason, with nothing called through it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/shared_library.h"

// Declared, as a library's header would, but in no library.
extern "C" int tondel_no_such_function(int);

#define TONDEL_C_FUNCTIONS(F) F(strlen) F(atoi)
#define TONDEL_C_FUNCTIONS_AND_ONE_MORE(F) F(strlen) F(tondel_no_such_function) F(atoi)
TONDEL_LIBRARY_TABLE(CLibrary, TONDEL_C_FUNCTIONS);
TONDEL_LIBRARY_TABLE(CLibraryAndMore, TONDEL_C_FUNCTIONS_AND_ONE_MORE);

namespace {

using tondel::platform::SharedLibrary;
using Abs = int (*)(int);

TEST(SharedLibrary, FindsAFunctionOfALibraryThatIsThere) {
    SharedLibrary c("libc.so.6");
    ASSERT_TRUE(c.loaded()) << c.error();
    const auto length = c.function<decltype(&std::strlen)>("strlen");
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length("four"), 4u);
    EXPECT_TRUE(c.loaded());
}

TEST(SharedLibrary, ALibraryOrAFunctionThatIsNotThereIsNamed) {
    SharedLibrary missing("libtondel-no-such-library.so.7");
    EXPECT_FALSE(missing.loaded());
    EXPECT_NE(missing.error().find("libtondel-no-such-library.so.7"), std::string::npos);
    EXPECT_EQ(missing.function<Abs>("abs"), nullptr);

    SharedLibrary c("libc.so.6");
    EXPECT_EQ(c.function<Abs>("tondel_no_such_function"), nullptr);
    EXPECT_FALSE(c.loaded());  // a library without one of its functions is not used
    EXPECT_NE(c.error().find("tondel_no_such_function"), std::string::npos);
}

// A table's functions are called by their own names; one the library lacks, or a library
// that is not there, makes the whole table unusable, with one line naming what is missing.
TEST(LibraryTable, IsUsableOnlyWithEveryFunctionAndSaysWhatIsMissing) {
    const CLibrary c("libc.so.6");
    ASSERT_TRUE(c.opened("the C library")) << c.opened("the C library").error();
    EXPECT_EQ(c.strlen("four"), 4u);
    EXPECT_EQ(c.atoi("42"), 42);

    const CLibraryAndMore more("libc.so.6");
    const tondel::platform::Done opened = more.opened("the C library");
    ASSERT_FALSE(opened);
    EXPECT_EQ(
        opened.error(),
        "the C library (libc.so.6) cannot be loaded (libc.so.6 has no tondel_no_such_function)");

    const CLibrary missing("libtondel-no-such-library.so.7");
    const tondel::platform::Done absent = missing.opened("the C library");
    ASSERT_FALSE(absent);
    EXPECT_TRUE(absent.error().starts_with(
        "the C library (libtondel-no-such-library.so.7) cannot be loaded ("))
        << absent.error();
    EXPECT_EQ(absent.error().find('\n'), std::string::npos);
}

}  // namespace
