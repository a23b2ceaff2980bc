// The command line of the emulated machine, parsed without side effects so that main()
// decides what to print and with which exit status. One table lists the options: the
// parser and the usage text are both read from it.
#include "platform/options.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/argument_text.h"
#include "platform/cdrom/cdrom.h"
#include "platform/cdrom/disc_image.h"
#include "platform/cdrom/open_disc.h"

namespace tondel::platform {
namespace {

// What the parse has found so far; --help and --version act only once all is read.
struct Parse {
    Options options;
    bool help = false;
    bool version = false;
};

// A word an option's value may be, with its own help line if it has one.
struct Choice {
    std::string_view value;
    std::string_view help;
    // Whether a value is this choice; nullptr: only the value itself is.
    bool (*matches)(std::string_view value) = nullptr;
};

struct OptionRow {
    std::string_view name;
    std::string_view valueName;  // for the help line; empty: the option takes no value
    // The words the value may be, checked before it is stored; nullptr: any value.
    std::vector<Choice> (*choices)();
    // Whether a value that is none of the choices names a file, taken all the same (shown
    // as FILE in the synopsis); nullptr: no file is.
    bool (*isFile)(std::string_view value);
    std::string_view what;  // what a value not among the choices is called in the message
    // Stores the value (empty for an option without one); a one-line error refuses it.
    std::optional<std::string> (*store)(Parse& parse, std::string_view value);
    std::string_view help;  // one line; empty: one line per choice instead
};

std::vector<Choice> cdromChoices() {
    std::vector<Choice> choices;
    for (const CdromBackEnd& backEnd : cdromBackEnds()) {
        choices.push_back({backEnd.name, backEnd.help, backEnd.matches});
    }
    return choices;
}

std::vector<Choice> audioChoices() {
    // clang-format off
    return {
        {"auto",      "PulseAudio, else ALSA, else no sound (default; quiet about why)"},
        {"pulse",     "the PulseAudio or PipeWire sound server (says why it cannot)"},
        {"alsa",      "ALSA's default device"},
        {"none",      "no sound"},
        {"file:PATH", "a WAV file (44,100 Hz 16-bit stereo), written in real time"},
    };
    // clang-format on
}

std::vector<Choice> playChoices() {
    return {
        {"digital", "a CD drive's sectors read and played through our sound (default)"},
        {"analog", "the CD drive's own play, heard from the drive (--cdrom DEVICE)"},
    };
}

std::vector<Choice> readChoices() {
    return {
        {"plain", "digital play reads each sector once (default)"},
        {"paranoia", "digital play reads through paranoia (checks and re-reads)"},
    };
}

std::vector<Choice> discChoices() {
    std::vector<Choice> choices;
    for (std::string_view name : discNames()) choices.push_back({name, ""});
    return choices;
}

using Stored = std::optional<std::string>;

Stored storeCdrom(Parse& parse, std::string_view value) {
    parse.options.cdrom = std::string(value);
    return std::nullopt;
}

Stored storeDisc(Parse& parse, std::string_view value) {
    parse.options.disc = std::string(value);
    parse.options.discGiven = true;
    return std::nullopt;
}

Stored storeAudio(Parse& parse, std::string_view value) {
    parse.options.audio = *parseAudioSetting(value);
    parse.options.audioValue = std::string(value);
    parse.options.audioGiven = true;
    return std::nullopt;
}

Stored storePlay(Parse& parse, std::string_view value) {
    parse.options.play = std::string(value);
    parse.options.playGiven = true;
    return std::nullopt;
}

Stored storeRead(Parse& parse, std::string_view value) {
    parse.options.read = std::string(value);
    parse.options.playGiven = true;
    return std::nullopt;
}

Stored storeNoMouse(Parse& parse, std::string_view) {
    parse.options.mouse = false;
    return std::nullopt;
}

Stored storeHelp(Parse& parse, std::string_view) {
    parse.help = true;
    return std::nullopt;
}

Stored storeVersion(Parse& parse, std::string_view) {
    parse.version = true;
    return std::nullopt;
}

// clang-format off
constexpr OptionRow kOptions[] = {
    {"--cdrom",    "SOURCE", cdromChoices, nullptr,        "CD-ROM source", storeCdrom,   ""},
    {"--disc",     "DISC",   discChoices,  looksLikeImage, "disc",          storeDisc,
     "a built-in disc (default demo; empty: none) or an image file"},
    {"--no-mouse", "",       nullptr,      nullptr,        "",              storeNoMouse,
     "no mouse driver is installed"},
    {"--audio",    "SINK",   audioChoices, nullptr,        "audio output",  storeAudio,   ""},
    {"--play",     "PLAY",   playChoices,  nullptr,        "play",          storePlay,    ""},
    {"--read",     "READ",   readChoices,  nullptr,        "read mode",     storeRead,    ""},
    {"--help",     "",       nullptr,      nullptr,        "",              storeHelp,    "this text"},
    {"--version",  "",       nullptr,      nullptr,        "",              storeVersion,
     "the program's version"},
};
// clang-format on

constexpr std::size_t kHelpColumn = 20;

const OptionRow* findOption(std::string_view name) {
    for (const OptionRow& row : kOptions) {
        if (row.name == name) return &row;
    }
    return nullptr;
}

bool takesValue(const OptionRow& row) {
    return !row.valueName.empty();
}

// "a, b or c", "a|b|c".
std::string joined(const std::vector<Choice>& choices, std::string_view separator,
                   std::string_view last) {
    std::string text;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        if (i > 0) text += i + 1 == choices.size() ? last : separator;
        text += choices[i].value;
    }
    return text;
}

// A choice spelt "WORD:PATH" takes WORD: followed by any path that is not empty.
bool accepts(const Choice& choice, std::string_view value) {
    if (choice.matches != nullptr) return choice.matches(value);
    constexpr std::string_view kPath = ":PATH";
    if (!choice.value.ends_with(kPath)) return choice.value == value;
    const std::string_view prefix = choice.value.substr(0, choice.value.size() - kPath.size() + 1);
    return value.size() > prefix.size() && value.starts_with(prefix);
}

// Why the value is refused, or nullopt when it is one of the row's choices (or the row
// takes any value).
std::optional<std::string> refusal(const OptionRow& row, std::string_view value) {
    if (row.choices == nullptr) return std::nullopt;
    const std::vector<Choice> choices = row.choices();
    const auto same = [value](const Choice& choice) { return accepts(choice, value); };
    if (std::ranges::any_of(choices, same)) return std::nullopt;
    if (row.isFile != nullptr && row.isFile(value)) return std::nullopt;
    return "unknown " + std::string(row.what) + " '" + argumentText(value) + "' (" +
           joined(choices, ", ", " or ") + ")";
}

Options failure(std::string message) {
    Options options;
    options.action = Options::Action::Error;
    options.error = std::move(message);
    return options;
}

Options finished(Parse parse) {
    if (parse.help)
        parse.options.action = Options::Action::Help;
    else if (parse.version)
        parse.options.action = Options::Action::Version;
    return std::move(parse.options);
}

void addHelpLine(std::string& text, std::string_view left, std::string_view help) {
    std::string line = "  " + std::string(left);
    line.resize(std::max(line.size() + 1, kHelpColumn), ' ');
    text += line + std::string(help) + "\n";
}

}  // namespace

Options parseOptions(std::span<const std::string_view> arguments) {
    Parse parse;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view name = arguments[i];
        std::optional<std::string_view> value;
        if (const auto equals = name.find('='); name.starts_with("--") && equals != name.npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
        }
        const OptionRow* row = findOption(name);
        if (row == nullptr) {
            if (name.starts_with("-")) return failure("unknown option " + argumentText(name));
            return failure("unexpected argument '" + argumentText(name) + "'");
        }
        if (!takesValue(*row) && value) {
            return failure("option " + argumentText(name) + " takes no value");
        }
        if (takesValue(*row) && !value) {
            if (i + 1 >= arguments.size()) {
                return failure("option " + argumentText(name) + " needs a value");
            }
            value = arguments[++i];
        }
        if (auto refused = refusal(*row, value.value_or(""))) return failure(std::move(*refused));
        if (auto refused = row->store(parse, value.value_or(""))) {
            return failure(std::move(*refused));
        }
    }
    return finished(std::move(parse));
}

std::string usage() {
    std::string synopsis = "usage: tondel";
    std::string lines;
    for (const OptionRow& row : kOptions) {
        const std::string name(row.name);
        if (!takesValue(row)) {
            synopsis += " [" + name + "]";
            addHelpLine(lines, name, row.help);
            continue;
        }
        const std::vector<Choice> choices = row.choices ? row.choices() : std::vector<Choice>{};
        const std::string values = choices.empty()
                                       ? std::string(row.valueName)
                                       : joined(choices, "|", "|") + (row.isFile ? "|FILE" : "");
        synopsis += " [" + name + " " + values + "]";
        if (!row.help.empty())
            addHelpLine(lines, name + " " + std::string(row.valueName), row.help);
        for (const Choice& choice : choices) {
            if (!choice.help.empty())
                addHelpLine(lines, name + " " + std::string(choice.value), choice.help);
        }
    }
    return synopsis + "\n" + lines;
}

}  // namespace tondel::platform
