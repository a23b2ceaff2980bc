// Picking the sound output: the --audio values, an explicit back end that cannot open named
// with its reason, and auto falling back to no sound when no server or card answers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "platform/audio/output/sound_outputs.h"

namespace tondel::platform {
namespace {

TEST(SoundOutputs, ReadsTheAudioSetting) {
    struct Case {
        std::string_view value;
        bool accepted;
        AudioBackEnd backEnd;
        std::string_view path;
    };
    // clang-format off
    const Case cases[] = {
        {"auto", true, AudioBackEnd::Auto, ""},
        {"pulse", true, AudioBackEnd::Pulse, ""},
        {"alsa", true, AudioBackEnd::Alsa, ""},
        {"none", true, AudioBackEnd::None, ""},
        {"file:/tmp/x.wav", true, AudioBackEnd::File, "/tmp/x.wav"},
        {"file:a:b", true, AudioBackEnd::File, "a:b"},
        {"file:", false, AudioBackEnd::Auto, ""},
        {"file", false, AudioBackEnd::Auto, ""},
        {"Pulse", false, AudioBackEnd::Auto, ""},
        {"", false, AudioBackEnd::Auto, ""},
        {"oss", false, AudioBackEnd::Auto, ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        const auto setting = parseAudioSetting(c.value);
        ASSERT_EQ(setting.has_value(), c.accepted) << c.value;
        if (!setting) continue;
        EXPECT_EQ(setting->backEnd, c.backEnd) << c.value;
        EXPECT_EQ(setting->path, c.path) << c.value;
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
        std::string error;
        EXPECT_EQ(openSoundOutput(*parseAudioSetting(c.value), error), nullptr) << c.value;
        EXPECT_TRUE(error.starts_with(c.start)) << error;
        EXPECT_EQ(error.find('\n'), error.npos) << error;
        EXPECT_GT(error.size(), error.find(": ") + 2) << "no reason given for " << c.value;
    }
}

TEST_F(SoundOutputsWithoutSound, AutoFallsBackToNoSound) {
    std::string error;
    const auto output = openSoundOutput(AudioSetting{}, error);
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->name(), "none");
    EXPECT_TRUE(error.empty()) << error;
}

TEST(SoundOutputs, AFileOutputIsProvedAndHandedOverClosed) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("tondel-outputs-" + std::to_string(::getpid()) + ".wav");
    std::string error;
    const auto output = openSoundOutput(*parseAudioSetting("file:" + path.string()), error);
    ASSERT_NE(output, nullptr) << error;
    EXPECT_EQ(output->name(), "file");
    EXPECT_FALSE(std::filesystem::exists(path)) << "the proof made the file";
    EXPECT_FALSE(output->write(std::vector<std::int16_t>(2))) << "handed over open";
    ASSERT_TRUE(output->open(error)) << error;
    EXPECT_EQ(std::filesystem::file_size(path), 44u) << "the file is made when it is opened";
    EXPECT_TRUE(output->write(std::vector<std::int16_t>(2)));
    output->close();
    EXPECT_EQ(std::filesystem::file_size(path), 48u);
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace tondel::platform
