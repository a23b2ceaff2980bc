// The command line of the emulated machine, parsed without side effects so that main()
// decides what to print and with which exit status. One table lists the options: the
// parser and the usage text are both read from it.
#include "platform/options.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/argument_text.h"
#include "platform/cdrom/cdrom.h"
#include "platform/cdrom/image/disc_image.h"
#include "platform/cdrom/open_disc.h"
#include "platform/lookup/http_get.h"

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
    std::string value;
    std::string_view help;
    // Whether a value is this choice; nullptr: only the value itself is.
    bool (*matches)(std::string_view value) = nullptr;
};

constexpr unsigned kPlayer = 1;
constexpr unsigned kDrive = 2;
constexpr unsigned kBoth = kPlayer | kDrive;

constexpr unsigned bitOf(Program program) {
    return program == Program::Player ? kPlayer : kDrive;
}

struct OptionRow {
    std::string_view name;
    unsigned programs;           // kPlayer, kDrive or both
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
    // The value as the option spells it, for a setting both programs take; nullptr: the
    // player hands it to no drive.
    std::string (*spell)(const DriveSettings& settings) = nullptr;
    // The drive's own line, where it takes fewer of the choices; empty: as the player's.
    std::string_view driveHelp = "";
};

std::vector<Choice> cdromChoices() {
    std::vector<Choice> choices;
    for (const CdromBackEnd& backEnd : cdromBackEnds()) {
        choices.push_back({std::string(backEnd.name), backEnd.help, backEnd.matches});
    }
    return choices;
}

// auto, then the outputs named alone, then those that take an argument ("file:PATH").
std::vector<Choice> audioChoices() {
    std::vector<Choice> choices{{std::string(kAutoAudio), kAutoAudioHelp}};
    for (const bool withArgument : {false, true}) {
        for (const SoundOutputKind& kind : soundOutputKinds()) {
            if (kind.argument.empty() == withArgument) continue;
            const std::string argument = withArgument ? ":" + std::string(kind.argument) : "";
            choices.push_back({std::string(kind.name) + argument, kind.help});
        }
    }
    return choices;
}

std::vector<Choice> playChoices() {
    return {
        {"digital", "a CD drive's sectors played through our sound (default)"},
        {"analog", "the CD drive plays by itself, heard from the drive"},
    };
}

std::vector<Choice> readChoices() {
    return {
        {"plain", "digital play reads each sector once (default)"},
        {"paranoia", "digital play reads through paranoia (checks and re-reads)"},
    };
}

std::vector<Choice> deemphasisChoices() {
    return {
        {"auto", "tracks flagged pre-emphasised are de-emphasised (default)"},
        {"off", "every track is played as stored, flagged or not"},
    };
}

std::vector<Choice> lookupChoices() {
    return {
        {"musicbrainz", "a new disc's titles asked of MusicBrainz, then kept"},
        {"gnudb", "a new disc's titles asked of gnudb (CDDB), then kept"},
        {"off", "no server is asked; kept titles still show (default)"},
    };
}

std::vector<Choice> discChoices() {
    std::vector<Choice> choices;
    for (std::string_view name : discNames()) choices.push_back({std::string(name), ""});
    return choices;
}

// A --play or --read word as its mode, and the mode as its word: their choices are listed
// in the order of the modes' enums.
template <typename Mode>
Mode modeOf(const std::vector<Choice>& choices, std::string_view value) {
    const auto chosen = std::ranges::find(choices, value, &Choice::value);
    return static_cast<Mode>(chosen - choices.begin());
}

template <typename Mode>
std::string wordOf(const std::vector<Choice>& choices, Mode mode) {
    return choices.at(static_cast<std::size_t>(mode)).value;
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
    parse.options.audioGiven = true;
    return std::nullopt;
}

Stored storePlay(Parse& parse, std::string_view value) {
    parse.options.play = modeOf<PlayMode>(playChoices(), value);
    parse.options.playGiven = true;
    return std::nullopt;
}

Stored storeRead(Parse& parse, std::string_view value) {
    parse.options.read = modeOf<ReadMode>(readChoices(), value);
    parse.options.playGiven = true;
    return std::nullopt;
}

Stored storeDeemphasis(Parse& parse, std::string_view value) {
    parse.options.deemphasis = value == "auto";
    parse.options.deemphasisGiven = true;
    return std::nullopt;
}

Stored storeIdleExit(Parse& parse, std::string_view value) {
    int seconds = 0;
    for (char digit : value) {
        if (digit < '0' || digit > '9' || seconds > 100'000'000) seconds = -1;
        if (seconds < 0) break;
        seconds = seconds * 10 + (digit - '0');
    }
    if (seconds <= 0)
        return "--idle-exit needs a number of seconds, not '" + argumentText(value) + "'";
    parse.options.idleExitSeconds = seconds;
    return std::nullopt;
}

Stored storeLookup(Parse& parse, std::string_view value) {
    if (value != "off" && !httpBuiltIn()) {
        return "--lookup " + std::string(value) + ": not built in (this build has no libcurl)";
    }
    parse.options.lookup = std::string(value);
    return std::nullopt;
}

Stored storeLookupServer(Parse& parse, std::string_view value) {
    if (!value.starts_with("http://") && !value.starts_with("https://")) {
        return "--lookup-server needs an http:// or https:// address, not '" + argumentText(value) +
               "'";
    }
    parse.options.lookupServer = std::string(value);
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

std::string spellCdrom(const DriveSettings& settings) {
    return settings.cdrom;
}

std::string spellDisc(const DriveSettings& settings) {
    return settings.disc;
}

std::string spellAudio(const DriveSettings& settings) {
    return audioValue(settings.audio);
}

std::string spellPlay(const DriveSettings& settings) {
    return wordOf(playChoices(), settings.play);
}

std::string spellRead(const DriveSettings& settings) {
    return wordOf(readChoices(), settings.read);
}

std::string spellLookup(const DriveSettings& settings) {
    return settings.lookup;
}

std::string spellLookupServer(const DriveSettings& settings) {
    return settings.lookupServer;
}

std::string spellDeemphasis(const DriveSettings& settings) {
    return settings.deemphasis ? "auto" : "off";
}

// clang-format off
constexpr OptionRow kOptions[] = {
    {"--cdrom",     kBoth,   "SOURCE",  cdromChoices, nullptr,        "CD-ROM source", storeCdrom,   "",
     spellCdrom, "virtual (default), auto or a CD drive's DEVICE"},
    {"--disc",      kBoth,   "DISC",    discChoices,  looksLikeImage, "disc",          storeDisc,
     "a built-in disc (default demo; empty: none) or an image", spellDisc},
    {"--no-mouse",  kPlayer, "",        nullptr,      nullptr,        "",              storeNoMouse,
     "no mouse driver is installed"},
    {"--audio",     kBoth,   "SINK",    audioChoices, nullptr,        "audio output",  storeAudio,   "",
     spellAudio},
    {"--play",      kBoth,   "PLAY",    playChoices,  nullptr,        "play",          storePlay,    "",
     spellPlay},
    {"--read",      kBoth,   "READ",    readChoices,  nullptr,        "read mode",     storeRead,    "",
     spellRead},
    {"--deemphasis", kBoth,  "MODE",    deemphasisChoices, nullptr,   "de-emphasis",   storeDeemphasis, "",
     spellDeemphasis},
    {"--lookup",    kBoth,   "SERVICE", lookupChoices, nullptr,       "look-up service", storeLookup, "",
     spellLookup},
    {"--lookup-server", kBoth, "URL",   nullptr,      nullptr,        "",              storeLookupServer,
     "the look-up service's address (default: its own)", spellLookupServer},
    {"--idle-exit", kDrive,  "SECS",    nullptr,      nullptr,        "",              storeIdleExit,
     "ends the drive once idle this long (default 600)"},
    {"-h, --help",  kBoth,   "",        nullptr,      nullptr,        "",              storeHelp,    "this text"},
    {"--version",   kBoth,   "",        nullptr,      nullptr,        "",              storeVersion,
     "the program's version"},
};
// clang-format on

constexpr std::size_t kHelpColumn = 20;

// The row's long name: "-h, --help" is "--help".
std::string_view longName(const OptionRow& row) {
    const auto comma = row.name.find(", ");
    return comma == row.name.npos ? row.name : row.name.substr(comma + 2);
}

const OptionRow* findOption(std::string_view name) {
    if (name == "-h") name = "--help";
    for (const OptionRow& row : kOptions) {
        if (longName(row) == name) return &row;
    }
    return nullptr;
}

// Settings are what the options set; asking for help or the version is not one.
bool isSetting(const OptionRow& row) {
    return row.store != storeHelp && row.store != storeVersion;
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

// A choice spelt "WORD:ARGUMENT" takes WORD: followed by any text that is not empty.
bool accepts(const Choice& choice, std::string_view value) {
    if (choice.matches != nullptr) return choice.matches(value);
    const auto colon = choice.value.find(':');
    if (colon == std::string::npos) return choice.value == value;
    const std::string_view prefix = std::string_view(choice.value).substr(0, colon + 1);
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

// --play analog and --read paranoia are ways a CD drive plays: without one they would do
// nothing, and are refused rather than passed over.
std::optional<std::string> withoutDrive(const Options& options) {
    if (options.cdrom == "auto" || looksLikeDevice(options.cdrom)) return std::nullopt;
    if (options.play == PlayMode::Analog)
        return "--play analog needs a CD drive: --cdrom DEVICE or auto";
    if (options.read == ReadMode::Paranoia)
        return "--read paranoia needs a CD drive: --cdrom DEVICE or auto";
    return std::nullopt;
}

Options finished(Parse parse) {
    if (auto refused = withoutDrive(parse.options)) return failure(std::move(*refused));
    if (parse.help)
        parse.options.action = Options::Action::Help;
    else if (parse.version)
        parse.options.action = Options::Action::Version;
    return std::move(parse.options);
}

// Stores one value (empty for a flag) for the row; the one-line error otherwise.
std::optional<std::string> take(Parse& parse, const OptionRow& row, std::string_view value) {
    if (auto refused = refusal(row, value)) return refused;
    return row.store(parse, value);
}

// One line of the settings file; nullopt when taken (or left to the other program).
std::optional<std::string> applySetting(Parse& parse, Program program, const SettingLine& line) {
    const OptionRow* row = findOption("--" + line.name);
    if (row == nullptr || !isSetting(*row)) {
        return "unknown setting '" + argumentText(line.name) + "'";
    }
    // The other program's settings are checked too, so that a mistake in one is said by
    // whichever program starts first; only this program's are kept.
    Parse other;
    Parse& into = (row->programs & bitOf(program)) != 0 ? parse : other;
    if (!takesValue(*row)) {
        if (!line.value || *line.value == "yes") return take(into, *row, "");
        if (*line.value == "no") return std::nullopt;
        return line.name + " is yes or no, not '" + argumentText(*line.value) + "'";
    }
    if (!line.value) return line.name + " needs a value (" + line.name + " = ...)";
    return take(into, *row, *line.value);
}

std::optional<std::string> applySettings(Parse& parse, Program program, const Settings& settings) {
    if (!settings.error.empty()) return settings.error;
    for (const SettingLine& line : settings.lines) {
        if (auto refused = applySetting(parse, program, line)) {
            return argumentText(settings.path) + ":" + std::to_string(line.number) + ": " +
                   *refused;
        }
    }
    return std::nullopt;
}

void addHelpLine(std::string& text, std::string_view left, std::string_view help) {
    std::string line = "  " + std::string(left);
    line.resize(std::max(line.size() + 1, kHelpColumn), ' ');
    text += line + std::string(help) + "\n";
}

// "[--name VALUES]" for the synopsis.
std::string synopsisItem(const OptionRow& row) {
    const std::string name(longName(row));
    if (!takesValue(row)) return "[" + name + "]";
    const std::vector<Choice> choices = row.choices ? row.choices() : std::vector<Choice>{};
    const std::string values = choices.empty()
                                   ? std::string(row.valueName)
                                   : joined(choices, "|", "|") + (row.isFile ? "|FILE" : "");
    return "[" + name + " " + values + "]";
}

// The words after the lead, wrapped at 80 columns under the first word.
std::string wrapped(std::string lead, const std::vector<std::string>& items) {
    constexpr std::size_t kColumns = 80;
    const std::string indent(lead.size() + 1, ' ');
    std::string text;
    std::string line = std::move(lead);
    bool first = false;  // the lead is the line's first word
    for (const std::string& item : items) {
        if (!first && line.size() + 1 + item.size() > kColumns) {
            text += line + "\n";
            line = indent;
            first = true;
        }
        line += (first ? "" : " ") + item;
        first = false;
    }
    return text + line + "\n";
}

// The option at arguments[i] with its value (i moves past a value given apart); the
// one-line error when it is no option of the program's, or its value is wrong.
std::optional<std::string> takeArgument(Parse& parse, Program program,
                                        std::span<const std::string_view> arguments,
                                        std::size_t& i) {
    std::string_view name = arguments[i];
    std::optional<std::string_view> value;
    if (const auto equals = name.find('='); name.starts_with("--") && equals != name.npos) {
        value = name.substr(equals + 1);
        name = name.substr(0, equals);
    }
    const OptionRow* row = findOption(name);
    if (row == nullptr || (row->programs & bitOf(program)) == 0) {
        if (name.starts_with("-") && name != "-") {
            return "unknown option '" + argumentText(name) + "'";
        }
        return "unexpected argument '" + argumentText(arguments[i]) + "'";
    }
    if (!takesValue(*row) && value) return "option '" + argumentText(name) + "' takes no value";
    if (takesValue(*row) && !value) {
        if (i + 1 >= arguments.size()) return "option '" + argumentText(name) + "' needs a value";
        value = arguments[++i];
    }
    return take(parse, *row, value.value_or(""));
}

}  // namespace

Options parseOptions(std::span<const std::string_view> arguments, Program program,
                     const Settings& settings) {
    Parse parse;
    if (auto refused = applySettings(parse, program, settings)) {
        Options options = failure(std::move(*refused));
        options.errorInSettings = true;
        return options;
    }
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--") {
            // "--" ends the options, and neither program takes other arguments.
            if (i + 1 < arguments.size()) {
                return failure("unexpected argument '" + argumentText(arguments[i + 1]) + "'");
            }
            break;
        }
        if (auto refused = takeArgument(parse, program, arguments, i)) {
            return failure(std::move(*refused));
        }
    }
    return finished(std::move(parse));
}

std::vector<std::string> serveArguments(const DriveSettings& settings) {
    std::vector<std::string> arguments;
    for (const OptionRow& row : kOptions) {
        if (row.spell == nullptr) continue;
        std::string value = row.spell(settings);
        if (value.empty()) continue;  // left at the drive's own default
        arguments.emplace_back(longName(row));
        arguments.push_back(std::move(value));
    }
    return arguments;
}

std::string optionLines(Program program) {
    std::string lines;
    for (const OptionRow& row : kOptions) {
        if ((row.programs & bitOf(program)) == 0) continue;
        const std::string name(row.name);
        if (!takesValue(row)) {
            addHelpLine(lines, name, row.help);
            continue;
        }
        const std::string withValue = name + " " + std::string(row.valueName);
        if (program == Program::Drive && !row.driveHelp.empty()) {
            addHelpLine(lines, withValue, row.driveHelp);
            continue;
        }
        if (!row.help.empty()) addHelpLine(lines, withValue, row.help);
        const std::vector<Choice> choices = row.choices ? row.choices() : std::vector<Choice>{};
        for (const Choice& choice : choices) {
            if (!choice.help.empty())
                addHelpLine(lines, name + " " + std::string(choice.value), choice.help);
        }
    }
    return lines;
}

std::string usage() {
    std::vector<std::string> items;
    for (const OptionRow& row : kOptions) {
        if ((row.programs & kPlayer) != 0) items.push_back(synopsisItem(row));
    }
    return wrapped("usage: tondel", items) + optionLines(Program::Player);
}

}  // namespace tondel::platform
