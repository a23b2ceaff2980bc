// The settings file: where it is, how its lines read, and how its settings meet the
// command line in both programs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "platform/options.h"
#include "platform/settings_file.h"
#include "support/image_files.h"

namespace tondel::platform {
namespace {

TEST(SettingsFile, ItsPlaceFollowsTheXdgRules) {
    struct Case {
        // A null pointer stands for a variable that is not set, which the table keeps apart from
        // one set to nothing.
        const char* configHome;
        const char* home;
        const char* path;
    };
    // An absolute configHome wins. Unset, empty or relative, it gives way to .config under home,
    // and when home is not absolute either the path comes out empty, meaning there is no settings
    // file to look for.
    const Case cases[] = {
        {"/cfg", "/home/u", "/cfg/tondel/tondel.conf"},
        {nullptr, "/home/u", "/home/u/.config/tondel/tondel.conf"},
        {"", "/home/u", "/home/u/.config/tondel/tondel.conf"},
        {"relative/cfg", "/home/u", "/home/u/.config/tondel/tondel.conf"},  // not absolute
        {nullptr, nullptr, ""},
        {nullptr, "relative", ""},
    };
    for (const Case& c : cases) {
        // Streaming a null const char* is undefined, so the unset cases need words of their own
        // here.
        EXPECT_EQ(settingsPath(c.configHome, c.home), c.path)
            << (c.configHome ? c.configHome : "(unset)") << " " << (c.home ? c.home : "(unset)");
    }
}

TEST(SettingsFile, LinesAreNamesWithValuesFlagsAndComments) {
    const Settings settings = parseSettings("/s.conf",
                                            "# a comment\n"
                                            "\n"
                                            "disc = short   # trailing comment\n"
                                            "   audio=file:/tmp/a=b.wav\r\n"
                                            "no-mouse\n"
                                            "cdrom =\n"
                                            "\tplay = analog");
    ASSERT_EQ(settings.error, "");
    struct Line {
        const char* name;
        // No equals sign gives nullopt and an equals sign with nothing after it gives an empty
        // string, so "no-mouse" and "cdrom =" stay distinguishable to whoever reads the lines.
        std::optional<std::string> value;
        int number;
    };
    const std::vector<Line> expected = {{"disc", "short", 3},
                                        {"audio", "file:/tmp/a=b.wav", 4},
                                        {"no-mouse", std::nullopt, 5},
                                        {"cdrom", "", 6},
                                        {"play", "analog", 7}};
    // This has to stop the test on a mismatch, because the loop below indexes settings.lines by
    // the length of the expected list.
    ASSERT_EQ(settings.lines.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(settings.lines[i].name, expected[i].name);
        EXPECT_EQ(settings.lines[i].value, expected[i].value) << expected[i].name;
        EXPECT_EQ(settings.lines[i].number, expected[i].number) << expected[i].name;
    }
}

TEST(SettingsFile, ALineThatIsNoSettingIsRefusedWithItsNumber) {
    // Each text has a good first line and its bad one second, so one expected prefix with ":2:"
    // fits all four: an empty name, a capital letter, leading dashes, and a control byte in the
    // name.
    for (const char* text : {"disc = short\n= short\n", "disc = short\nDisc = short\n",
                             "disc = short\n--disc short\n", "ok = 1\nbad\x1b]0;x = 2\n"}) {
        const Settings settings = parseSettings("/s.conf", text);
        EXPECT_TRUE(settings.error.starts_with("/s.conf:2: not a setting: '")) << settings.error;
        // The message quotes the refused line, and the last text has an ESC in it; that byte must
        // not come through raw to a terminal showing the error.
        EXPECT_EQ(settings.error.find('\x1b'), std::string::npos) << settings.error;
    }
}

// Takes the same two steps for each test: the text becomes Settings, and parseOptions then lays
// the arguments over them. The arguments are views, so what they point to must outlive the call;
// the tests pass literals.
Options parsed(const std::string& text, std::vector<std::string_view> arguments = {},
               Program program = Program::Player) {
    return parseOptions(arguments, program, parseSettings("/s.conf", text));
}

TEST(SettingsFile, TheCommandLineWinsOverTheFile) {
    // With no arguments, each value checked below can only have come from the file or from a
    // default. The bare no-mouse is enough to turn the mouse off.
    const Options fromFile =
        parsed("disc = short\naudio = none\nno-mouse\ncdrom = /dev/sr1\nread = paranoia\n");
    ASSERT_EQ(fromFile.action, Options::Action::Run) << fromFile.error;
    EXPECT_EQ(fromFile.disc, "short");
    // A disc named in the file counts as given, just as the field would have to tell for one named
    // by argument.
    EXPECT_TRUE(fromFile.discGiven);
    EXPECT_EQ(fromFile.audio.output, "none");
    EXPECT_FALSE(fromFile.mouse);
    EXPECT_EQ(fromFile.read, ReadMode::Paranoia);
    EXPECT_EQ(fromFile.cdrom, "/dev/sr1");

    // The override goes setting by setting: --disc replaces the file's disc, while audio, which
    // the arguments don't mention, keeps the file's value.
    const Options overridden = parsed("disc = short\naudio = none\n", {"--disc", "data"});
    EXPECT_EQ(overridden.disc, "data");
    EXPECT_EQ(overridden.audio.output, "none");
}

TEST(SettingsFile, FlagsAreYesOrNo) {
    // The setting is worded as a negative and the option as a positive, so yes gives mouse ==
    // false and no gives mouse == true.
    EXPECT_FALSE(parsed("no-mouse = yes\n").mouse);
    EXPECT_TRUE(parsed("no-mouse = no\n").mouse);
    EXPECT_EQ(parsed("no-mouse = maybe\n").error, "/s.conf:1: no-mouse is yes or no, not 'maybe'");
}

// Every mistake names the file and its line, and is said by whichever program reads it:
// the player checks the drive's settings too, and the other way round.
TEST(SettingsFile, MistakesNameTheFileAndLine) {
    struct Case {
        const char* text;
        Program program;
        const char* error;
    };
    // The cases cover an unknown name, a name that needs a value and has none, and a value that is
    // refused. help and version are turned down like any unknown name, with or without a value.
    const Case cases[] = {
        {"disc = short\ncolour = blue\n", Program::Player, "/s.conf:2: unknown setting 'colour'"},
        {"help\n", Program::Player, "/s.conf:1: unknown setting 'help'"},
        {"version = yes\n", Program::Drive, "/s.conf:1: unknown setting 'version'"},
        {"disc\n", Program::Player, "/s.conf:1: disc needs a value (disc = ...)"},
        {"audio = loud\n", Program::Drive,
         "/s.conf:1: unknown audio output 'loud' (auto, pulse, alsa, none or file:PATH)"},
        {"idle-exit = soon\n", Program::Player,
         "/s.conf:1: --idle-exit needs a number of seconds, not 'soon'"},
        {"no-mouse = 1\n", Program::Drive, "/s.conf:1: no-mouse is yes or no, not '1'"},
    };
    for (const Case& c : cases) {
        const Options options = parsed(c.text, {}, c.program);
        EXPECT_EQ(options.action, Options::Action::Error) << c.text;
        // errorInSettings tells a mistake in the file from one in the arguments, as action is
        // Error for both.
        EXPECT_TRUE(options.errorInSettings) << c.text;
        EXPECT_EQ(options.error, c.error);
    }
    // Each program keeps only its own: the player leaves the drive's idle time be.
    const Options player = parsed("idle-exit = 90\nno-mouse\n");
    // The 90 in the file was accepted but not stored, so the field still holds 0.
    EXPECT_EQ(player.idleExitSeconds, 0);
    EXPECT_FALSE(player.mouse);
    const Options drive = parsed("idle-exit = 90\nno-mouse\n", {}, Program::Drive);
    EXPECT_EQ(drive.idleExitSeconds, 90);
    // The same rule the other way round: the drive reads no-mouse without complaint and leaves its
    // own mouse field true.
    EXPECT_TRUE(drive.mouse);
    // A mistake on the command line is no mistake of the file's.
    EXPECT_FALSE(parsed("disc = short\n", {"--bogus"}).errorInSettings);
}

TEST(SettingsFile, ReadingTheFile) {
    const testing::ImageFolder folder;
    EXPECT_EQ(readSettings(folder / "missing.conf").error, "");  // no file, no settings
    EXPECT_TRUE(readSettings(folder / "missing.conf").lines.empty());
    // A missing folder on the way counts as a missing file, not as a failure to read.
    EXPECT_EQ(readSettings(folder / "missing/tondel.conf").error, "");

    const std::string file = folder.write("tondel.conf", std::string("disc = short\n"));
    const Settings read = readSettings(file);
    ASSERT_EQ(read.error, "");
    // Stops here unless there is exactly one line.
    ASSERT_EQ(read.lines.size(), 1u);
    EXPECT_EQ(read.path, file);

    // What is not a regular file is refused at once: a FIFO would hang a reader that waits.
    const std::string fifo = folder / "fifo.conf";
    // Creating the FIFO must succeed for the next check to mean anything: a path that does not
    // exist gives an empty error, not a refusal.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(readSettings(fifo).error, fifo + ": not a regular file");
    const std::string inner = folder / "folder.conf";
    std::filesystem::create_directory(inner);
    // A folder exists, so it is not treated like the missing file above but refused with the same
    // words as the FIFO.
    EXPECT_EQ(readSettings(inner).error, inner + ": not a regular file");

    // 65 * 1024 is 66560 bytes, 1024 over the limit of 64 KB. The content is one long comment, so
    // nothing but its size can be the ground for refusing it.
    const std::string large = folder.write("large.conf", std::string(65 * 1024, '#'));
    EXPECT_TRUE(readSettings(large).error.ends_with("larger than a settings file can be (64 KB)"));
}

}  // namespace
}  // namespace tondel::platform
