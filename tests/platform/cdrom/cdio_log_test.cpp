// What libcdio logs must never reach the terminal: it is kept for the drive's messages.
#include "platform/cdrom/cdio_log.h"

#include <gtest/gtest.h>

#ifdef TONDEL_HAVE_CDIO
#include <cdio/logging.h>

namespace tondel::platform {
namespace {

TEST(CdioLog, KeepsWarningsAndErrorsOffStandardError) {
    captureCdioLog();
    captureCdioLog();  // a second call installs nothing new
    clearCdioLog();
    testing::internal::CaptureStderr();
    cdio_debug("talking to itself");
    cdio_warn("the %s is odd", "disc");
    cdio_error("cannot read sector %d", 17);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(cdioLogMessages(), (std::vector<std::string>{"warning: the disc is odd",
                                                           "error: cannot read sector 17"}));
    EXPECT_EQ(lastCdioLogMessage(), "error: cannot read sector 17");
}

TEST(CdioLog, KeepsOnlyTheNewestMessages) {
    captureCdioLog();
    clearCdioLog();
    for (int i = 0; i < 40; ++i) cdio_warn("message %d", i);
    const std::vector<std::string> kept = cdioLogMessages();
    ASSERT_EQ(kept.size(), 32u);
    EXPECT_EQ(kept.front(), "warning: message 8");
    EXPECT_EQ(kept.back(), "warning: message 39");
    clearCdioLog();
    EXPECT_EQ(lastCdioLogMessage(), "");
}

}  // namespace
}  // namespace tondel::platform
#endif
