// Picking the sound output: the --audio values, an explicit back end that cannot open named
// with its reason, and auto falling back to no sound when no server or card answers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include <unistd.h>

#include "platform/audio/output/sound_outputs.h"
#include "support/result_check.h"

namespace tondel::platform {
namespace {

using tondel::testing::failureOf;
using tondel::testing::succeeded;

TEST(SoundOutputs, ReadsTheAudioSetting) {
    struct Case {
        std::string_view value;
        bool accepted;
        std::string_view output;
        std::string_view path;
    };
    // clang-format off
    const Case cases[] = {
        {"auto", true, "auto", ""},
        {"pulse", true, "pulse", ""},
        {"alsa", true, "alsa", ""},
        {"none", true, "none", ""},
        {"file:/tmp/x.wav", true, "file", "/tmp/x.wav"},
        {"file:a:b", true, "file", "a:b"},
        {"file:", false, "auto", ""},
        {"file", false, "auto", ""},
        {"Pulse", false, "auto", ""},
        {"", false, "auto", ""},
        {"oss", false, "auto", ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        const auto setting = parseAudioSetting(c.value);
        ASSERT_EQ(setting.has_value(), c.accepted) << c.value;
        if (!setting) continue;
        EXPECT_EQ(setting->output, c.output) << c.value;
        EXPECT_EQ(setting->argument, c.path) << c.value;
    }
}

// The setting as a started drive is given it: spelt back as it was read, a file's relative
// path made absolute (the drive's working folder is "/"), any other value left alone.
TEST(SoundOutputs, TheSettingIsSpeltForTheDriveWithItsFileAbsolute) {
    const std::string folder = std::filesystem::current_path().string();
    const std::pair<std::string_view, std::string> cases[] = {
        {"auto", "auto"},
        {"pulse", "pulse"},
        {"file:/tmp/x.wav", "file:/tmp/x.wav"},
        {"file:out/a:b.wav", "file:" + folder + "/out/a:b.wav"},
    };
    for (const auto& [value, forDrive] : cases) {
        const std::optional<AudioSetting> setting = parseAudioSetting(value);
        ASSERT_TRUE(setting) << value;
        EXPECT_EQ(audioValue(*setting), value);
        EXPECT_EQ(audioValue(absoluteAudio(*setting)), forDrive);
        EXPECT_EQ(parseAudioSetting(forDrive), absoluteAudio(*setting)) << value;
    }
}

// No sound server can be reached and ALSA's default device leads nowhere.
class SoundOutputsWithoutSound : public ::testing::Test {
  protected:
    SoundOutputsWithoutSound() {
        ::setenv("PULSE_SERVER", "unix:/nonexistent/tondel-test/native", 1);
    }
};

TEST_F(SoundOutputsWithoutSound, AnExplicitBackEndThatCannotOpenIsNamedWithItsReason) {
    struct Case {
        std::string_view value;
        std::string_view start;
    };
    // clang-format off
    const Case cases[] = {
        {"pulse", "audio output pulse: "},
        {"alsa", "audio output alsa: "},
        {"file:/nonexistent-dir/out.wav",
         "audio output file: cannot write /nonexistent-dir/out.wav: No such file or directory"},
    };
    // clang-format on
    for (const Case& c : cases) {
        const std::string error = failureOf(openSoundOutput(*parseAudioSetting(c.value)));
        EXPECT_TRUE(error.starts_with(c.start)) << error;
        EXPECT_EQ(error.find('\n'), error.npos) << error;
        EXPECT_GT(error.size(), error.find(": ") + 2) << "no reason given for " << c.value;
    }
}

TEST_F(SoundOutputsWithoutSound, AutoFallsBackToNoSound) {
    const auto output = openSoundOutput(AudioSetting{});
    ASSERT_TRUE(succeeded(output));
    ASSERT_NE(*output, nullptr);
    EXPECT_EQ((*output)->name(), "none");
}

TEST(SoundOutputs, AFileOutputIsProvedAndHandedOverClosed) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("tondel-outputs-" + std::to_string(::getpid()) + ".wav");
    auto opened = openSoundOutput(*parseAudioSetting("file:" + path.string()));
    ASSERT_TRUE(succeeded(opened));
    const std::unique_ptr<SoundOutput> output = *std::move(opened);
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->name(), "file");
    EXPECT_FALSE(std::filesystem::exists(path)) << "the proof made the file";
    EXPECT_FALSE(output->write(std::vector<std::int16_t>(2))) << "handed over open";
    ASSERT_TRUE(succeeded(output->open()));
    EXPECT_EQ(std::filesystem::file_size(path), 44u) << "the file is made when it is opened";
    EXPECT_TRUE(output->write(std::vector<std::int16_t>(2)));
    output->close();
    EXPECT_EQ(std::filesystem::file_size(path), 48u);
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace tondel::platform
