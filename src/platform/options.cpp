// The command line of the emulated machine, parsed without side effects so that main()
// decides what to print and with which exit status.
#include "platform/options.h"

#include <array>
#include <optional>

#include "platform/argument_text.h"

namespace tondel::platform {
namespace {

constexpr std::array<std::string_view, 6> kDiscs = {"demo",     "data",  "mixed",
                                                    "enhanced", "short", "empty"};

std::optional<CdromSource> cdromSource(std::string_view value) {
    if (value == "virtual") return CdromSource::Virtual;
    if (value == "none") return CdromSource::None;
    if (value == "nodrive") return CdromSource::NoDrive;
    return std::nullopt;
}

bool knownDisc(std::string_view value) {
    for (std::string_view disc : kDiscs) {
        if (disc == value) return true;
    }
    return false;
}

// An error that names what was typed: `before`, the argument made safe to show, `after`.
Options failure(std::string_view before, std::string_view argument, std::string_view after = "") {
    Options options;
    options.action = Options::Action::Error;
    options.error = std::string(before) + argumentText(argument) + std::string(after);
    return options;
}

}  // namespace

Options parseOptions(std::span<const std::string_view> arguments) {
    Options options;
    bool help = false;
    bool version = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view name = arguments[i];
        std::optional<std::string_view> value;
        if (const auto equals = name.find('='); name.starts_with("--") && equals != name.npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
        }
        const bool takesValue = name == "--cdrom" || name == "--disc";
        if (!takesValue && value) {
            return failure("option ", name, " takes no value");
        }
        if (takesValue && !value) {
            if (i + 1 >= arguments.size()) {
                return failure("option ", name, " needs a value");
            }
            value = arguments[++i];
        }
        if (name == "--cdrom") {
            const auto source = cdromSource(*value);
            if (!source) {
                return failure("unknown CD-ROM source '", *value, "' (virtual, none or nodrive)");
            }
            options.cdrom = *source;
        } else if (name == "--disc") {
            if (!knownDisc(*value)) {
                return failure("unknown disc '", *value,
                               "' (demo, data, mixed, enhanced, short or empty)");
            }
            options.disc = std::string(*value);
        } else if (name == "--no-mouse") {
            options.mouse = false;
        } else if (name == "--help") {
            help = true;
        } else if (name == "--version") {
            version = true;
        } else if (name.starts_with("-")) {
            return failure("unknown option ", name);
        } else {
            return failure("unexpected argument '", name, "'");
        }
    }
    if (help)
        options.action = Options::Action::Help;
    else if (version)
        options.action = Options::Action::Version;
    return options;
}

std::string usage() {
    return "usage: tondel [--cdrom virtual|none|nodrive] "
           "[--disc demo|data|mixed|enhanced|short|empty] [--no-mouse] [--help] [--version]\n"
           "  --cdrom virtual   the virtual drive (default)\n"
           "  --cdrom none      no CD extension installed\n"
           "  --cdrom nodrive   the extension's drive letter is no CD-ROM drive\n"
           "  --disc DISC       what the virtual drive holds (default demo; empty: no disc)\n"
           "  --no-mouse        no mouse driver is installed\n"
           "  --help            this text\n"
           "  --version         the program's version\n";
}

}  // namespace tondel::platform
