// The drive's sound while its output is still looked for: the drive answers before the
// look-up is waited for, and the first play takes the output and plays into it. An output
// that cannot open leaves the reason; then, as with none, the drive keeps time by its own
// clock and is steady again.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <unistd.h>

#include "platform/audio/output/sound_lookup.h"
#include "platform/cdrom/cdrom.h"
#include "platform/cdrom/disc/disc.h"
#include "platform/cdrom/drive_sound.h"
#include "platform/cdrom/open_disc.h"
#include "platform/console/terminal/terminal_front_end.h"
#include "support/drive_runtime.h"

namespace tondel::platform {
namespace {

using tondel::testing::eventually;

std::int64_t discFrame(Drive& drive) {
    QChannelInfo q;
    EXPECT_EQ(drive.qChannel(q), DeviceError::None);
    return msfFrames(q.discTime.minute, q.discTime.second, q.discTime.frame);
}

TEST(DriveSound, TheFirstPlayTakesTheLookedForOutputAndEarlierRequestsDoNotWaitForIt) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("tondel-drive-sound-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string wav = (folder / "out.wav").string();
    struct Case {
        const char* audio;
        bool plays;         // an engine plays into the output
        const char* error;  // the start of the reason, when the output could not open
    };
    const std::string written = "file:" + wav;
    const std::string unwritable = "file:" + (folder / "no-folder" / "out.wav").string();
    const Case cases[] = {
        {written.c_str(), true, ""},
        {unwritable.c_str(), false, "audio output file: cannot write "},
        {"none", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.audio);
        std::unique_ptr<Cdrom> cdrom = makeVirtualCdrom(monotonicClockMs, *openDisc("demo"));
        Drive& drive = *cdrom->drive();
        DriveSound sound(*cdrom, nullptr,
                         std::make_unique<SoundLookup>(*parseAudioSetting(c.audio)));

        TrackInfo first;
        ASSERT_EQ(drive.trackInfo(1, first), DeviceError::None);
        const std::int64_t start = discFrame(drive);
        EXPECT_FALSE(sound.settled()) << "a request before any play waited for the look-up";

        ASSERT_EQ(drive.play(*redBookFrame(first.start), 75 * 60), DeviceError::None);
        discFrame(drive);
        ASSERT_TRUE(sound.settled());
        EXPECT_EQ(sound.plays(), c.plays);
        EXPECT_EQ(sound.output() == nullptr, *c.error != '\0');
        EXPECT_TRUE(sound.error().starts_with(c.error)) << sound.error();
        // Without sound the drive keeps its own time, so its answers follow from the clock.
        EXPECT_EQ(drive.steady(), !c.plays);
        // The play moves on: by the sound that is heard, or by the drive's own clock.
        EXPECT_TRUE(eventually([&] { return discFrame(drive) >= start + 15; })) << "stands still";
        if (c.plays) {
            EXPECT_TRUE(eventually([&] { return std::filesystem::file_size(wav) > 44 + 44100; }))
                << "nothing was written to the output the look-up found";
        }
    }
    std::filesystem::remove_all(folder);
}

// The player opens a named output at once and stops on one that cannot play; the drive's
// process looks for it and serves on without sound. Auto is looked for and "none" is taken
// at once by both.
TEST(DriveSound, MadeForASettingOpensANamedOutputAtOnceOnlyWhereAskedTo) {
    const std::string unwritable =
        "file:" +
        (std::filesystem::temp_directory_path() / "tondel-no-such-folder" / "out.wav").string();
    struct Case {
        const char* audio;
        NamedOutput named;
        const char* failure;  // the start of the reason the sound was not made; "": made
        bool settled;         // made with its output, not looked for
    };
    const Case cases[] = {
        {unwritable.c_str(), NamedOutput::OpenAtOnce, "audio output file: cannot write ", false},
        {unwritable.c_str(), NamedOutput::LookFor, "", false},
        {"none", NamedOutput::OpenAtOnce, "", true},
        {"none", NamedOutput::LookFor, "", true},
        {"auto", NamedOutput::OpenAtOnce, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.audio) + (c.named == NamedOutput::LookFor ? " looked for" : ""));
        std::unique_ptr<Cdrom> cdrom = makeVirtualCdrom(monotonicClockMs, *openDisc("demo"));
        std::optional<DriveSound> sound;
        const Done made =
            makeDriveSound(sound, *cdrom, nullptr, *parseAudioSetting(c.audio), true, c.named);
        ASSERT_EQ(made.ok(), *c.failure == '\0');
        if (!made) {
            EXPECT_TRUE(made.error().starts_with(c.failure)) << made.error();
            EXPECT_FALSE(sound.has_value());
            continue;
        }
        ASSERT_TRUE(sound.has_value());
        EXPECT_EQ(sound->settled(), c.settled);
        // A named output looked for and not found leaves its reason, as one opened at once.
        sound->settle();
        if (c.named == NamedOutput::LookFor && !c.settled) {
            EXPECT_TRUE(sound->error().starts_with("audio output file: cannot write "))
                << sound->error();
        }
    }
}

}  // namespace
}  // namespace tondel::platform
