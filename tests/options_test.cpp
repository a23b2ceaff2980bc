// The emulated machine's command line, and the internal-error report.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/error_report.h"
#include "platform/options.h"
#include "platform/trace.h"

namespace tondel {
namespace {

using platform::CdromSource;
using platform::Options;

// The views only borrow their characters. The tests pass string literals, which outlive both the
// vector and the call.
Options parse(std::vector<std::string_view> arguments) {
    return platform::parseOptions(arguments);
}

TEST(Options, AcceptedCommandLines) {
    // One command line and the whole result expected of it, so each row also pins the settings its
    // arguments leave alone.
    struct Case {
        std::vector<std::string_view> arguments;
        Options::Action action;
        CdromSource cdrom;
        const char* disc;
        bool mouse;
    };
    // The empty first row fixes the defaults. Later rows show that a value may follow its option
    // or be joined by '=', that the last of a repeated option wins ("data" then "enhanced" gives
    // "enhanced"), and that --help prevails over an earlier --version.
    const Case cases[] = {
        {{}, Options::Action::Run, CdromSource::Virtual, "demo", true},
        {{"--cdrom", "none"}, Options::Action::Run, CdromSource::None, "demo", true},
        {{"--cdrom=nodrive", "--disc", "empty"},
         Options::Action::Run,
         CdromSource::NoDrive,
         "empty",
         true},
        {{"--disc=short", "--no-mouse"},
         Options::Action::Run,
         CdromSource::Virtual,
         "short",
         false},
        {{"--disc", "data", "--disc", "enhanced"},
         Options::Action::Run,
         CdromSource::Virtual,
         "enhanced",
         true},
        {{"--version"}, Options::Action::Version, CdromSource::Virtual, "demo", true},
        {{"--version", "--help"}, Options::Action::Help, CdromSource::Virtual, "demo", true},
    };
    for (const Case& c : cases) {
        const Options options = parse(c.arguments);
        // The expectations don't stop the loop, so the printed arguments tell which row failed.
        const std::string line = ::testing::PrintToString(c.arguments);
        EXPECT_EQ(options.action, c.action) << line;
        EXPECT_EQ(options.cdrom, c.cdrom) << line;
        EXPECT_EQ(options.disc, c.disc) << line;
        EXPECT_EQ(options.mouse, c.mouse) << line;
        EXPECT_EQ(options.error, "") << line;
    }
}

TEST(Options, RejectedCommandLines) {
    struct Case {
        std::vector<std::string_view> arguments;
        const char* error;
    };
    // Messages are matched word for word. A bare --cdrom lacks a value, while "--disc=" has an
    // empty one and is refused as an unknown disc. "Demo" fails because names are case-sensitive,
    // and "--no-mouse=yes" is reported without its "=yes".
    const Case cases[] = {
        {{"--frobnicate"}, "unknown option --frobnicate"},
        {{"-h"}, "unknown option -h"},
        {{"demo"}, "unexpected argument 'demo'"},
        {{"--cdrom"}, "option --cdrom needs a value"},
        {{"--cdrom", "/dev/sr0"}, "unknown CD-ROM source '/dev/sr0' (virtual, none or nodrive)"},
        {{"--disc", "Demo"}, "unknown disc 'Demo' (demo, data, mixed, enhanced, short or empty)"},
        {{"--disc="}, "unknown disc '' (demo, data, mixed, enhanced, short or empty)"},
        {{"--no-mouse=yes"}, "option --no-mouse takes no value"},
        {{"--audio", "none"}, "unknown option --audio"},
        // An error wins over --help: the command line is wrong either way.
        {{"--help", "--bad"}, "unknown option --bad"},
    };
    for (const Case& c : cases) {
        const Options options = parse(c.arguments);
        EXPECT_EQ(options.action, Options::Action::Error) << c.error;
        EXPECT_EQ(options.error, c.error);
        // Holds the new rows to the one-line rule too, even if their expected text were to contain
        // a line break.
        EXPECT_EQ(options.error.find('\n'), std::string::npos);
    }
}

TEST(Options, UsageNamesEveryOption) {
    const std::string text = platform::usage();
    for (const char* option : {"--cdrom", "--disc", "--no-mouse", "--help", "--version"}) {
        EXPECT_NE(text.find(option), std::string::npos) << option;
    }
    EXPECT_TRUE(text.starts_with("usage: tondel "));
    EXPECT_TRUE(text.ends_with("\n"));
}

// The function's name and the line break in its message both matter: the report shows the name as
// is and the break as a space.
void INNER() {
    PROC();
    throw std::runtime_error("Array access out of bounds\nat index 9");
}

void OUTER() {
    PROC();
    INNER();
}

TEST(InternalErrorReport, ListsTheUnwoundProceduresInnermostFirst) {
    // The result is dropped on purpose, so that names left by an earlier unwinding don't enter
    // this report.
    takeUnwound();
    std::string report;
    try {
        OUTER();
    } catch (const std::exception& error) {
        // By the time the handler runs, both functions have been left, INNER before OUTER, which
        // gives the order of the "Called from" lines.
        report = platform::internalErrorReport(error.what(), takeUnwound());
    }
    EXPECT_EQ(report,
              "Error: Array access out of bounds at index 9\n"
              "Called from INNER\n"
              "Called from OUTER\n");
}

}  // namespace
}  // namespace tondel
