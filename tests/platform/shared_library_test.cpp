// A library opened at run time: its functions found by name, and a library or a function
// that is not there named in the reason, with nothing called through it.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/shared_library.h"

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

}  // namespace
