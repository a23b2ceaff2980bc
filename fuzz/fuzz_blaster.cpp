// Fuzz target: a BLASTER setting of any length and content, read by the program's mixer
// search (ISSBINST, through the console's environment) and by the machine.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/console/console_state.h"
#include "platform/console/headless.h"
#include "platform/machine/sound_blaster/blaster.h"
#include "platform/machine/sound_blaster/mixer_chip.h"
#include "windows/windows.h"

namespace {

// The console is built on the first call and kept for all later inputs, so whatever one input sets
// in it lasts until the next replaces it.
tondel::platform::Console& fuzzConsole() {
    static tondel::platform::HeadlessFrontEnd frontEnd;
    static tondel::platform::Console console(frontEnd);
    return console;
}

// Ports are plain decimal numbers here, 220 rather than 0x220; 0 stands for nothing found.
bool accepted(int basePort) {
    return basePort == 0 || basePort == 220 || basePort == 240 || basePort == 260 ||
           basePort == 280;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string setting(reinterpret_cast<const char*>(data), size);
    auto& console = fuzzConsole();
    tondel::platform::installConsole(&console);
    console.environment = {{"BLASTER", setting}};

    // -1 is not an accepted port, so a search that returns without setting it aborts below.
    int basePort = -1;
    const bool found = tondel::ISSBINST(basePort);
    const auto address = tondel::platform::blasterPort(setting);

    if (!accepted(basePort) || found != (basePort != 0) || found != address.has_value()) {
        std::abort();
    }
    // Past the check above, an address implies a nonzero port, so only its conversion is left to
    // compare.
    if (address && *address != tondel::platform::basePortAddress(basePort)) std::abort();
    tondel::platform::installConsole(nullptr);
    return 0;
}
