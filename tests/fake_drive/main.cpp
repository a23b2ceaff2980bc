// tondel_fake_drive: a drive's process of another build, in the foreground, at the place
// this process's environment names (fake_drive.h): for the end-to-end tests of a player
// meeting it. Usage: tondel_fake_drive VERSION|before stopped|playing
#include <cstdlib>
#include <iostream>
#include <string_view>

#include "support/fake_drive.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: tondel_fake_drive VERSION|before stopped|playing\n";
        return 2;
    }
    tondel::testing::FakeDriveSettings drive;
    if (std::string_view(argv[1]) != "before") drive.version = std::atoll(argv[1]);
    drive.playing = std::string_view(argv[2]) == "playing";
    return tondel::testing::serveFakeDrive(tondel::platform::socketPlace(), drive) ? 0 : 1;
}
