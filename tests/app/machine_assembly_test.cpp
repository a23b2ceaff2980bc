// The machine as assembleMachine builds it from its settings: what sits on 2Fh and 33h, the
// mixer chip at the BLASTER port, the drive's sound where the drive plays in this process,
// and the one-line reasons it gives when a part cannot be made.
#include "app/machine_assembly.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/console/headless.h"
#include "platform/machine/machine_state.h"
#include "support/result_check.h"

namespace {

using namespace tondel;
using namespace tondel::platform;

app::MachineSettings settingsFor(const std::string& cdrom, const std::string& blaster, bool mouse) {
    app::MachineSettings settings;
    settings.cdrom = cdrom;
    settings.cd.clockMs = [] { return std::int64_t{0}; };
    settings.blaster = blaster;
    settings.mouse = mouse;
    return settings;
}

TEST(MachineAssembly, PartsSitWhereTheSettingsPutThem) {
    struct Case {
        const char* cdrom;
        const char* blaster;
        bool mouse;
        bool extension;  // a CD extension on 2Fh
        bool mixer;      // a chip of the machine's own at the port
    };
    const Case cases[] = {
        {"builtin", "A220 I5 D1", true, true, true},
        {"builtin", "", false, true, false},
        {"nodrive", "A240", true, true, true},
        {"none", "", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cdrom) + " BLASTER=" + c.blaster);
        app::AssembledMachine parts;
        ASSERT_TRUE(tondel::testing::succeeded(
            app::assembleMachine(parts, settingsFor(c.cdrom, c.blaster, c.mouse))));
        EXPECT_EQ(parts.machine.interruptHandler(0x2F) != nullptr, c.extension);
        EXPECT_EQ(parts.machine.interruptHandler(0x2F), parts.cdrom->extension());
        EXPECT_EQ(parts.machine.interruptHandler(0x33),
                  c.mouse ? static_cast<InterruptHandler*>(&parts.mouse) : nullptr);
        ASSERT_EQ(parts.mixer != nullptr, c.mixer);
        if (c.mixer) {
            // The chip answers at the port BLASTER names: its index port reads back.
            const auto port = blasterPort(c.blaster);
            parts.machine.out(static_cast<std::uint16_t>(*port + 4), 0x22);
            EXPECT_EQ(parts.machine.in(static_cast<std::uint16_t>(*port + 4)), 0x22);
        }
        EXPECT_FALSE(parts.sound.has_value());  // no audio setting: no sound at all

        HeadlessFrontEnd frontEnd(25, {});
        Console console(frontEnd);
        app::connectConsole(parts, console);
        EXPECT_EQ(console.mouse, c.mouse ? &parts.mouse : nullptr);
    }
}

TEST(MachineAssembly, TheDrivesSoundPlaysWhereTheDriveDoes) {
    app::MachineSettings settings = settingsFor("builtin", "A220", true);
    settings.audio = AudioSetting{"none", ""};
    app::AssembledMachine here;
    ASSERT_TRUE(tondel::testing::succeeded(app::assembleMachine(here, settings)));
    EXPECT_TRUE(here.sound.has_value());

    // No drive, no sound: a set-up without a drive has no play to sound.
    settings.cdrom = "none";
    app::AssembledMachine driveless;
    ASSERT_TRUE(tondel::testing::succeeded(app::assembleMachine(driveless, settings)));
    EXPECT_FALSE(driveless.sound.has_value());
}

TEST(MachineAssembly, PartsThatCannotBeMadeSayWhy) {
    app::AssembledMachine unknown;
    EXPECT_EQ(
        tondel::testing::failureOf(app::assembleMachine(unknown, settingsFor("floppy", "", true))),
        "unknown CD-ROM source 'floppy'");

    app::MachineSettings settings = settingsFor("builtin", "", true);
    settings.audio = AudioSetting{"file", "/nonexistent-folder/out.wav"};
    app::AssembledMachine unwritable;
    const std::string error =
        tondel::testing::failureOf(app::assembleMachine(unwritable, settings));
    EXPECT_NE(error.find("/nonexistent-folder/out.wav"), std::string::npos) << error;
}

}  // namespace
