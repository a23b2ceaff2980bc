// The emulated machine's command line, and the internal-error report.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/argument_text.h"
#include "platform/error_report.h"
#include "platform/options.h"
#include "platform/trace.h"

namespace tondel {
namespace {

using platform::Options;

// Checks how a command line, with or without a settings file, becomes an Options value, and how
// the errors and the help text read. The parse helper covers the player; the drive's tests pass
// their program explicitly, since each has options the other refuses. A bad command line does not
// throw: it comes back as Action::Error with a one-line message. One test goes the other way, from
// drive settings to arguments and back. Arguments are views, so the text behind them must outlive
// the call. The last test covers the report of an internal error.
Options parse(std::vector<std::string_view> arguments) {
    return platform::parseOptions(arguments);
}

TEST(Options, AcceptedCommandLines) {
    struct Case {
        std::vector<std::string_view> arguments;
        Options::Action action;
        const char* cdrom;
        const char* disc;
        bool mouse;
    };
    // A value may follow as the next word or after an equals sign, and the last of a repeated
    // option counts. "album.cue" and "../x" are taken as files although the test creates neither,
    // while the rejected cases refuse "Demo": the spelling decides. A row spells out the defaults
    // too, so an option that disturbs an unrelated field fails.
    const Case cases[] = {
        {{}, Options::Action::Run, "virtual", "demo", true},
        {{"--cdrom", "none"}, Options::Action::Run, "none", "demo", true},
        {{"--cdrom=nodrive", "--disc", "empty"}, Options::Action::Run, "nodrive", "empty", true},
        {{"--disc=short", "--no-mouse"}, Options::Action::Run, "virtual", "short", false},
        {{"--disc", "data", "--disc", "enhanced"},
         Options::Action::Run,
         "virtual",
         "enhanced",
         true},
        {{"--disc", "album.cue"}, Options::Action::Run, "virtual", "album.cue", true},
        {{"--disc=../x"}, Options::Action::Run, "virtual", "../x", true},
        {{"--version"}, Options::Action::Version, "virtual", "demo", true},
        {{"--version", "--help"}, Options::Action::Help, "virtual", "demo", true},
        {{"-h"}, Options::Action::Help, "virtual", "demo", true},
        {{"--disc", "short", "--"}, Options::Action::Run, "virtual", "short", true},
        {{"--"}, Options::Action::Run, "virtual", "demo", true},
    };
    for (const Case& c : cases) {
        const Options options = parse(c.arguments);
        const std::string line = ::testing::PrintToString(c.arguments);
        EXPECT_EQ(options.action, c.action) << line;
        EXPECT_EQ(options.cdrom, c.cdrom) << line;
        EXPECT_EQ(options.disc, c.disc) << line;
        EXPECT_EQ(options.mouse, c.mouse) << line;
        // A command line that is accepted must not leave a message behind.
        EXPECT_EQ(options.error, "") << line;
    }
}

TEST(Options, AudioOutputs) {
    struct Case {
        std::vector<std::string_view> arguments;
        std::string_view output;
        const char* path;
    };
    // Only the first separator splits: "--audio=file:a=b.wav" gives the output "file" and the path
    // "a=b.wav", with the second equals sign kept. The outputs without a path have an empty
    // argument.
    const Case cases[] = {
        {{}, "auto", ""},
        {{"--audio", "pulse"}, "pulse", ""},
        {{"--audio=alsa"}, "alsa", ""},
        {{"--audio", "none"}, "none", ""},
        {{"--audio", "file:/tmp/out.wav"}, "file", "/tmp/out.wav"},
        {{"--audio=file:a=b.wav"}, "file", "a=b.wav"},
        {{"--audio", "none", "--audio", "auto"}, "auto", ""},
    };
    for (const Case& c : cases) {
        const Options options = parse(c.arguments);
        const std::string line = ::testing::PrintToString(c.arguments);
        // The parser's own message is printed on failure, since the comparisons below would say
        // nothing about why a line was refused.
        ASSERT_EQ(options.action, Options::Action::Run) << line << ": " << options.error;
        EXPECT_EQ(options.audio.output, c.output) << line;
        EXPECT_EQ(options.audio.argument, c.path) << line;
    }
}

// How a CD drive plays is taken with a drive named, and refused without one (below).
TEST(Options, PlayAndReadWithACdDrive) {
    struct Case {
        std::vector<std::string_view> arguments;
        platform::PlayMode play;
        platform::ReadMode read;
    };
    using enum platform::PlayMode;
    using enum platform::ReadMode;
    // The second row names --read before the drive it needs, so the check for a CD drive has to
    // wait until the whole line has been read.
    const Case cases[] = {
        {{"--cdrom", "/dev/sr0", "--play", "analog"}, Analog, Plain},
        {{"--read=paranoia", "--cdrom=auto"}, Digital, Paranoia},
        {{"--play", "digital", "--read", "plain"}, Digital, Plain},  // the defaults: harmless
    };
    for (const Case& c : cases) {
        const Options options = parse(c.arguments);
        const std::string line = ::testing::PrintToString(c.arguments);
        ASSERT_EQ(options.action, Options::Action::Run) << line << ": " << options.error;
        EXPECT_EQ(options.play, c.play) << line;
        EXPECT_EQ(options.read, c.read) << line;
    }
}

TEST(Options, RejectedCommandLines) {
    struct Case {
        std::vector<std::string_view> arguments;
        const char* error;
    };
    // Names are matched exactly: "Demo" is no built-in disc, and the word DEVICE from the help
    // text is not itself a device. Whether there is a CD drive is judged by the last --cdrom, so
    // naming /dev/sr0 first does not save --read paranoia once "virtual" follows.
    const Case cases[] = {
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
        {{"-x"}, "unknown option '-x'"},
        {{"demo"}, "unexpected argument 'demo'"},
        {{"-"}, "unexpected argument '-'"},
        // After "--" nothing is an option, and the player takes no other arguments.
        {{"--", "--disc", "short"}, "unexpected argument '--disc'"},
        {{"--", "--"}, "unexpected argument '--'"},
        {{"--idle-exit", "30"}, "unknown option '--idle-exit'"},  // the drive's, not ours
        {{"--cdrom"}, "option '--cdrom' needs a value"},
        {{"--cdrom", "sr0"},
         "unknown CD-ROM source 'sr0' (virtual, builtin, none, nodrive, auto or DEVICE)"},
        {{"--cdrom", "DEVICE"},
         "unknown CD-ROM source 'DEVICE' (virtual, builtin, none, nodrive, auto or DEVICE)"},
        {{"--play", "loud"}, "unknown play 'loud' (digital or analog)"},
        {{"--read", "twice"}, "unknown read mode 'twice' (plain or paranoia)"},
        {{"--disc", "Demo"}, "unknown disc 'Demo' (demo, data, mixed, enhanced, short or empty)"},
        {{"--disc="}, "unknown disc '' (demo, data, mixed, enhanced, short or empty)"},
        {{"--no-mouse=yes"}, "option '--no-mouse' takes no value"},
        {{"--audio", "oss"}, "unknown audio output 'oss' (auto, pulse, alsa, none or file:PATH)"},
        {{"--audio=file:"}, "unknown audio output 'file:' (auto, pulse, alsa, none or file:PATH)"},
        {{"--audio=file"}, "unknown audio output 'file' (auto, pulse, alsa, none or file:PATH)"},
        {{"--audio"}, "option '--audio' needs a value"},
        // Ways a CD drive plays, with no CD drive to play them.
        {{"--play", "analog"}, "--play analog needs a CD drive: --cdrom DEVICE or auto"},
        {{"--read=paranoia", "--cdrom", "builtin"},
         "--read paranoia needs a CD drive: --cdrom DEVICE or auto"},
        {{"--cdrom", "/dev/sr0", "--read", "paranoia", "--cdrom", "virtual"},
         "--read paranoia needs a CD drive: --cdrom DEVICE or auto"},
        // An error wins over --help: the command line is wrong either way.
        {{"--help", "--bad"}, "unknown option '--bad'"},
    };
    for (const Case& c : cases) {
        const Options options = parse(c.arguments);
        EXPECT_EQ(options.action, Options::Action::Error) << c.error;
        // The whole message is compared, so a changed wording or a new choice in a list has to be
        // followed here.
        EXPECT_EQ(options.error, c.error);
        EXPECT_EQ(options.error.find('\n'), std::string::npos);
    }
}

// What the user typed, as an error message shows it: text as typed, anything a terminal
// could act on escaped, and no more than the first 48 bytes.
TEST(ArgumentText, EscapesControlsAndBrokenUtf8AndShortensLongValues) {
    // Both fields are std::string because an argument here can hold a zero byte, at which a plain
    // C string would end.
    struct Case {
        std::string argument;
        std::string shown;
    };
    const std::string tooLong(100'000, 'a');
    // The limit counts where a character starts: after 47 letters the three-byte block begins at
    // byte 48 and is kept whole, so 50 bytes appear before the dots. Exactly 48 bytes get no dots.
    // In the broken UTF-8 row C0 AF is an overlong form, ED A0 80 a surrogate and E2 96 a
    // character cut short, and their bytes are escaped one by one.
    const Case cases[] = {
        {"short", "short"},
        {"", ""},
        {"\x1b]0;x\a", R"(\x1b]0;x\x07)"},
        {std::string("a\0b", 3), R"(a\x00b)"},
        {"\x7f\r\n\t", R"(\x7f\x0d\x0a\x09)"},
        {R"(C:\x1b)", R"(C:\\x1b)"},  // a backslash cannot fake one
        {"Ca\xc3\xa7\xc3\xa3o \xe2\x96\x88", "Ca\xc3\xa7\xc3\xa3o \xe2\x96\x88"},  // UTF-8 text
        {"\xc2\x9b"
         "31m",
         R"(\xc2\x9b31m)"},  // C1 CSI, as UTF-8
        {"\x9b"
         "31m",
         R"(\x9b31m)"},  // C1 CSI, as a raw byte
        {"\xc0\xaf\xed\xa0\x80\xe2\x96", R"(\xc0\xaf\xed\xa0\x80\xe2\x96)"},  // broken UTF-8
        {tooLong, std::string(48, 'a') + "..."},
        {std::string(48, 'a'), std::string(48, 'a')},
        {std::string(47, 'a') + "\xe2\x96\x88" + "b", std::string(47, 'a') + "\xe2\x96\x88..."},
    };
    for (const Case& c : cases) {
        // The expected text labels a failure and not the argument, whose raw control bytes would
        // reach the terminal.
        EXPECT_EQ(platform::argumentText(c.argument), c.shown) << c.shown;
    }
}

TEST(Options, ErrorsShowTheArgumentEscapedAndShortened) {
    // An escape sequence that sets a terminal's window title, ended by the bell character.
    const std::string title = "\x1b]0;x\a";
    // The long texts are named variables because the argument lists below hold only views of them.
    const std::string longCdrom = "--cdrom=" + std::string(100'000, 'x');
    const std::string longOption = "--" + std::string(100'000, 'x');
    // Four ways for user text to enter a message: a disc value, a CD-ROM source, a stray argument
    // and an unknown option.
    for (const auto& arguments :
         {std::vector<std::string_view>{"--disc", title}, std::vector<std::string_view>{longCdrom},
          std::vector<std::string_view>{title}, std::vector<std::string_view>{longOption}}) {
        const Options options = parse(arguments);
        ASSERT_EQ(options.action, Options::Action::Error);
        // The longest message here is the one for the CD-ROM source: 48 bytes of the value, three
        // dots and 74 bytes of wording make 125.
        EXPECT_LT(options.error.size(), 130u) << options.error;
        for (char byte : options.error) {
            // Holds whether char is signed or not: a byte of 80h or more is negative in the one
            // case and above 7Eh in the other, and fails both ways.
            EXPECT_TRUE(byte >= 0x20 && byte < 0x7F) << options.error;
        }
    }
    EXPECT_EQ(parse({"--disc", title}).error,
              R"(unknown disc '\x1b]0;x\x07' (demo, data, mixed, enhanced, short or empty))");
}

// Both programs take --deemphasis, from the command line or the settings file; the player
// tells whether it was given, so that a running drive can be brought to it.
TEST(Options, Deemphasis) {
    using platform::Program;
    struct Case {
        std::vector<std::string_view> arguments;
        const char* settings;
        bool deemphasis;
        bool given;
    };
    // True stands for auto and false for off. An explicit auto equals the default but still counts
    // as given, and so does a line in the settings file. Where both speak, the command line wins:
    // auto over the file's off gives true.
    const Case cases[] = {
        {{}, "", true, false},
        {{"--deemphasis", "off"}, "", false, true},
        {{"--deemphasis=auto"}, "", true, true},
        {{"--deemphasis", "off", "--deemphasis", "auto"}, "", true, true},
        {{}, "deemphasis = off\n", false, true},
        {{"--deemphasis", "auto"}, "deemphasis = off\n", true, true},
    };
    // Both programs run through the same table, so neither can drift from the other in how it
    // takes the option.
    for (const Program program : {Program::Player, Program::Drive}) {
        for (const Case& c : cases) {
            const std::string line = ::testing::PrintToString(c.arguments) + " " + c.settings;
            const platform::Settings settings = platform::parseSettings("tondel.conf", c.settings);
            const Options options = platform::parseOptions(c.arguments, program, settings);
            ASSERT_EQ(options.action, Options::Action::Run) << line << ": " << options.error;
            EXPECT_EQ(options.deemphasis, c.deemphasis) << line;
            EXPECT_EQ(options.deemphasisGiven, c.given) << line;
        }
        // The settings are left out here, so the message comes from the command line alone.
        EXPECT_EQ(platform::parseOptions({{"--deemphasis", "on"}}, program).error,
                  "unknown de-emphasis 'on' (auto or off)");
    }
    // The leading line break and two blanks tie the match to the start of a help line, so the same
    // words in the synopsis would not do.
    EXPECT_NE(platform::usage().find("\n  --deemphasis off  every track is played as stored"),
              std::string::npos);
}

TEST(Options, UsageNamesEveryOption) {
    const std::string text = platform::usage();
    for (const char* option :
         {"--cdrom", "--disc", "--no-mouse", "--audio", "--help", "--version"}) {
        EXPECT_NE(text.find(option), std::string::npos) << option;
    }
    EXPECT_TRUE(text.starts_with("usage: tondel "));
    EXPECT_TRUE(text.ends_with("\n"));
}

// The text as a person reads it: the choices in the synopsis, wrapped under the program's
// name, one line per CD-ROM source, the help lines in one column, all within 80 columns.
TEST(Options, UsageText) {
    const std::string text = platform::usage();
    // The continuation lines are indented by 14 blanks, the length of "usage: tondel ", so that
    // the options line up. A new option can move the line breaks, and this text then has to
    // follow.
    EXPECT_TRUE(text.starts_with(
        "usage: tondel [--cdrom virtual|builtin|none|nodrive|auto|DEVICE]\n"
        "              [--disc demo|data|mixed|enhanced|short|empty|FILE] [--no-mouse]\n"
        "              [--audio auto|pulse|alsa|none|file:PATH] [--play digital|analog]\n"
        "              [--read plain|paranoia] [--deemphasis auto|off]\n"
        "              [--lookup musicbrainz|gnudb|off] [--lookup-server URL] [--help]\n"
        "              [--version]\n"
        "  --cdrom virtual   the virtual drive, in a process of its own (default)\n"))
        << text;
    for (const std::string& lines : {text, platform::optionLines(platform::Program::Drive)}) {
        std::size_t start = 0;
        while (start < lines.size()) {
            // The position of the line break, so the length below leaves it out and a line may
            // have 79 characters at the most.
            const std::size_t end = lines.find('\n', start);
            EXPECT_LT(end - start, 80u) << lines.substr(start, end - start);
            start = end + 1;
        }
    }
    EXPECT_NE(text.find("\n  --read paranoia   digital play reads through paranoia"), text.npos);
    EXPECT_NE(text.find("\n  -h, --help        this text\n"), text.npos);
}

// tondel-drive serve takes the drive's options from the same table: its own --idle-exit,
// none of the player's mouse.
TEST(Options, TheDrivesOptions) {
    using platform::Program;
    // Takes the list by value so that the calls below can pass plain braces; the views point at
    // literals, which live on.
    const auto drive = [](std::vector<std::string_view> arguments) {
        return platform::parseOptions(arguments, Program::Drive);
    };
    const Options taken = drive({"--idle-exit=30", "--disc", "short", "--audio", "none"});
    ASSERT_EQ(taken.action, Options::Action::Run) << taken.error;
    // The text has become a number by now; the player's parser does not know this option at all.
    EXPECT_EQ(taken.idleExitSeconds, 30);
    EXPECT_EQ(taken.disc, "short");
    EXPECT_EQ(taken.audio.output, "none");
    EXPECT_EQ(drive({"-h"}).action, Options::Action::Help);
    // The same words as for a name nobody knows: an option of the other program gets no special
    // message.
    EXPECT_EQ(drive({"--no-mouse"}).error, "unknown option '--no-mouse'");
    EXPECT_EQ(drive({"--bogus"}).error, "unknown option '--bogus'");
    // The number must be positive, complete and within range. The last one exceeds a 32-bit int
    // and has to be refused, not wrapped or clamped.
    for (std::string_view bad : {"0", "-5", "abc", "", "99999999999"}) {
        const Options refused = drive({"--idle-exit", bad});
        EXPECT_EQ(refused.action, Options::Action::Error) << bad;
        // Only the start is compared, which leaves the rest of the message free.
        EXPECT_TRUE(refused.error.starts_with("--idle-exit needs a number of seconds")) << bad;
    }
    const std::string lines = platform::optionLines(Program::Drive);
    EXPECT_NE(lines.find("  --idle-exit SECS  "), lines.npos) << lines;
    EXPECT_EQ(lines.find("--no-mouse"), lines.npos) << lines;
    // The drive's help does not offer the builtin source, which the player's does.
    EXPECT_EQ(lines.find("--cdrom builtin"), lines.npos) << lines;
}

// The settings a player starts a drive with reach it as they were, each one spelt by the
// option table and read back by it, whatever the settings file (which the drive reads too)
// says of them: a player on the virtual drive starts no CD drive the file names.
TEST(Options, ServeArgumentsGiveTheDriveTheSameSettings) {
    using platform::AudioSetting;
    using platform::DriveSettings;
    using enum platform::PlayMode;
    using enum platform::ReadMode;
    // The file contradicts the settings sent on nearly every point. A setting that serveArguments
    // left out because it equals a default would come back as the file's value: a missing --cdrom,
    // for example, would turn "virtual" into /dev/sr1.
    const platform::Settings file{"/s.conf",
                                  {{"cdrom", "/dev/sr1", 1},
                                   {"disc", "short", 2},
                                   {"audio", "alsa", 3},
                                   {"play", "analog", 4},
                                   {"read", "paranoia", 5},
                                   {"deemphasis", "off", 6},
                                   {"lookup-server", "https://file.example/ws/2", 7}},
                                  ""};
    // A build without libcurl takes no look-up service but off.
#ifdef TONDEL_HAVE_CURL
    const std::string service = "musicbrainz";
#else
    // Any other service would be refused in this build, and the case would then fail for a reason
    // that has nothing to do with the arguments.
    const std::string service = "off";
#endif
    // The first case is the default settings. The second has a disc name that starts with a dash
    // and contains a blank, which must arrive as one value and not as an option, and an audio path
    // with both separators in it.
    const DriveSettings cases[] = {
        {},
        {"virtual", "-odd name.cue", AudioSetting{"file", "/tmp/a=b:c.wav"}, Digital, Plain, true,
         service, "http://127.0.0.1:9/ws/2"},
        {"/dev/sr0", "demo", AudioSetting{"none", ""}, Analog, Plain, false, "off", ""},
        {"auto", "empty", AudioSetting{"pulse", ""}, Digital, Paranoia, true, "off", ""},
    };
    for (const DriveSettings& sent : cases) {
        const std::vector<std::string> words = platform::serveArguments(sent);
        // The views borrow from words, which therefore has to stay alive and unchanged until the
        // parse is done.
        const std::vector<std::string_view> arguments(words.begin(), words.end());
        const std::string line = ::testing::PrintToString(words);
        const Options got = platform::parseOptions(arguments, platform::Program::Drive, file);
        // Stops at the first refused line, because the fields of a refused result say nothing
        // about the round trip.
        ASSERT_EQ(got.action, Options::Action::Run) << line << ": " << got.error;
        EXPECT_EQ(got.cdrom, sent.cdrom) << line;
        EXPECT_EQ(got.disc, sent.disc) << line;
        EXPECT_EQ(got.audio, sent.audio) << line;
        EXPECT_EQ(got.play, sent.play) << line;
        EXPECT_EQ(got.read, sent.read) << line;
        EXPECT_EQ(got.deemphasis, sent.deemphasis) << line;
        EXPECT_EQ(got.lookup, sent.lookup) << line;
        // An address left empty is the service's own, which the file's then stands for.
        const std::string server =
            sent.lookupServer.empty() ? "https://file.example/ws/2" : sent.lookupServer;
        EXPECT_EQ(got.lookupServer, server) << line;
    }
}

// The title look-up is the drive's, and either program takes it (the player hands it to a
// drive it starts); it is off unless asked for, and its server must be a web address.
TEST(Options, Lookup) {
    using platform::Program;
    for (const Program program : {Program::Player, Program::Drive}) {
        // Without a request no title look-up takes place, in either program.
        EXPECT_EQ(platform::parseOptions({}, program).lookup, "off");
        // Uses both spellings, the joined one for the service and the separate one for the
        // address.
        const std::vector<std::string_view> gnudb{"--lookup=gnudb", "--lookup-server",
                                                  "http://127.0.0.1:8/cddb.cgi"};
        const Options taken = platform::parseOptions(gnudb, program);
#ifdef TONDEL_HAVE_CURL
        ASSERT_EQ(taken.action, Options::Action::Run) << taken.error;
        EXPECT_EQ(taken.lookup, "gnudb");
        EXPECT_EQ(taken.lookupServer, "http://127.0.0.1:8/cddb.cgi");
#else
        // The name is known but cannot be served in this build, so the message differs from the
        // one for an unknown service below.
        EXPECT_EQ(taken.error, "--lookup gnudb: not built in (this build has no libcurl)");
#endif
    }
    // Outside the conditional part: an unknown name gets the same message with or without libcurl.
    EXPECT_EQ(parse({"--lookup", "freedb"}).error,
              "unknown look-up service 'freedb' (musicbrainz, gnudb or off)");
    // The address is checked even though no service is asked for on this line.
    EXPECT_EQ(parse({"--lookup-server", "ftp://x"}).error,
              "--lookup-server needs an http:// or https:// address, not 'ftp://x'");
    // The file says "off" so that the same text is accepted in both kinds of build; the address is
    // still taken over.
    const platform::Settings settings = platform::parseSettings(
        "tondel.conf", "lookup = off\nlookup-server = https://mb.example/ws/2\n");
    const Options fromFile = platform::parseOptions({}, Program::Drive, settings);
    EXPECT_EQ(fromFile.lookup, "off");
    EXPECT_EQ(fromFile.lookupServer, "https://mb.example/ws/2");
}

// The message holds a line break on purpose: the report has to turn it into a blank. PROC marks
// the procedure, so that its name is recorded when the exception leaves it. The unnamed namespace
// keeps this function apart from others of the same name.
void INNER() {
    PROC();
    throw std::runtime_error("Array access out of bounds\nat index 9");
}

// Adds a second marked level, so that the order of the names in the report can be checked.
void OUTER() {
    PROC();
    INNER();
}

TEST(InternalErrorReport, ListsTheUnwoundProceduresInnermostFirst) {
    // Throws away what earlier exceptions recorded; those names would otherwise be listed as
    // callers in this report.
    takeUnwound();
    std::string report;
    try {
        OUTER();
    } catch (const std::exception& error) {
        // By the time the handler runs both procedures have been unwound, so both names are there
        // to take. Asked before the exception was caught, the record could not be complete.
        report = platform::internalErrorReport(error.what(), takeUnwound());
    }
    // The error stays on one line, with "bounds" and "at index 9" joined by a blank, so that each
    // following line is one caller.
    EXPECT_EQ(report,
              "Error: Array access out of bounds at index 9\n"
              "Called from INNER\n"
              "Called from OUTER\n");
}

}  // namespace
}  // namespace tondel
