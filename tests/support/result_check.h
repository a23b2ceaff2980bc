// A platform result in a test's checks: a failure shows its words.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/result.h"

namespace tondel::testing {

// Passes for a success; a failure fails the check with its words.
template <typename R>
::testing::AssertionResult succeeded(const R& result) {
    if (result) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << result.error();
}

// A failure's words; "" for a success, which a check for the words then fails.
template <typename R>
std::string failureOf(const R& result) {
    return result ? std::string() : result.error();
}

}  // namespace tondel::testing
