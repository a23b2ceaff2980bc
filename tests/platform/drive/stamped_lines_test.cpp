// The drive's log lines, each begun with its stamp however the text is written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>

#include <sys/stat.h>

#include "platform/drive/stamped_lines.h"

namespace tondel::platform {
namespace {

TEST(StampedLines, EveryLineBeginsWithTheStamp) {
    std::stringbuf written;
    int stamps = 0;
    StampedLines stamped(written, [&stamps] { return "[" + std::to_string(++stamps) + "] "; });
    std::ostream log(&stamped);
    log << "tondel-drive: one\n";
    log << "two, " << 2 << " parts" << '\n';  // a line written in pieces has one stamp
    log << "three\nfour\n";                   // two lines in one write, two stamps
    log << "unfinished";
    EXPECT_EQ(written.str(),
              "[1] tondel-drive: one\n[2] two, 2 parts\n[3] three\n[4] four\n"
              "[5] unfinished");
    log << "\n\n";  // an empty line is a line too
    EXPECT_EQ(stamps, 6);
}

TEST(StampedLines, TheTimeStampIsTheLocalTime) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    EXPECT_EQ(timeStamp(1'798'900'000), "2027-01-02 14:26:40 ");
    EXPECT_EQ(timeStamp(0), "1970-01-01 00:00:00 ");
}

TEST(StampedLines, TheJournalGetsItsPriorityAndAFileTheTime) {
    ::unsetenv("JOURNAL_STREAM");
    EXPECT_EQ(logStamp()().size(), std::string("2027-01-02 12:26:40 ").size());
    // A JOURNAL_STREAM that names another file than our standard error is not ours.
    ::setenv("JOURNAL_STREAM", "1:2", 1);
    EXPECT_NE(logStamp()(), "<6>");
    struct stat err {};
    ASSERT_EQ(::fstat(2, &err), 0);
    const std::string ours = std::to_string(err.st_dev) + ":" + std::to_string(err.st_ino);
    ::setenv("JOURNAL_STREAM", ours.c_str(), 1);
    EXPECT_EQ(logStamp()(), "<6>");
    ::unsetenv("JOURNAL_STREAM");
}

}  // namespace
}  // namespace tondel::platform
