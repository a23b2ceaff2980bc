// The platform's result type: a value or the one line why not, passed up unchanged.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/result.h"

namespace tondel::platform {
namespace {

// Heap storage makes the value move-only, so each return here and each use by a caller has to work
// without a copy.
Result<std::unique_ptr<int>> makeNumber(int n) {
    if (n < 0) return Failure{"a negative number: " + std::to_string(n)};
    return std::make_unique<int>(n);
}

Result<std::string> describe(int n) {
    auto number = makeNumber(n);
    // The failure changes from a Result of a pointer to a Result of a string; only the words
    // travel, so check(-3) still ends with "a negative number: -3".
    if (!number) return number.failure();
    // The first star reaches the unique_ptr inside the Result, the second the int it owns.
    return "number " + std::to_string(**number);
}

Done check(int n) {
    auto text = describe(n);
    if (!text) return text.failure();
    // Empty braces are success, since a Done has no value to carry.
    return {};
}

TEST(Result, AValueOrTheWordsOfTheFailurePassedUpUnchanged) {
    auto good = describe(7);
    ASSERT_TRUE(good.ok());
    EXPECT_EQ(*good, "number 7");
    EXPECT_EQ(good->size(), 8u);

    auto bad = describe(-2);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), "a negative number: -2");

    EXPECT_TRUE(check(1).ok());
    const Done failed = check(-3);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "a negative number: -3");
}

TEST(Result, AMoveOnlyValueIsTakenOut) {
    auto number = makeNumber(5);
    ASSERT_TRUE(number);
    // Moving the Result first makes the star yield something that can be moved from; a unique_ptr
    // could not be copied out.
    std::unique_ptr<int> taken = *std::move(number);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(*taken, 5);
}

}  // namespace
}  // namespace tondel::platform
