// CD-Text decoded through libcdio one block at a time (cd_text_packs.h), and the text it
// gives cleaned for the terminal and the bus.
#include "platform/cdrom/hardware/cd_text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <vector>

#ifdef TONDEL_HAVE_CDIO
#include <cdio/cdtext.h>
#endif

#include "platform/cdrom/hardware/cd_text_packs.h"

namespace tondel::platform {
namespace {

// Turns the user's locale into a language code, picks the CD-Text block in that language and
// writes its cleaned strings into a Disc. applyCdText has libcdio parse the packs twice:
// chosenBlock parses the whole reply just to learn each block's language, then the chosen block,
// rebuilt by readTextBlock and packedAlone, is parsed alone for its fields. Each field passes
// through fieldOf into cleanDiscText, which checks it sequence by sequence. Without
// TONDEL_HAVE_CDIO the locale and cleaning functions remain, and applyCdText does nothing.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the UTF-8 sequence at `text[at]` and its code point; 0 when invalid.
std::size_t sequenceAt(std::string_view text, std::size_t at, char32_t& point) {
    // Plain char may be signed, which would make bytes from 0x80 up negative and break the range
    // tests. The caller must pass an `at` inside the text.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    // 0xC0 and 0xC1 could only start overlong forms, and 0xF5 and above would pass U+10FFFF, so
    // neither counts as a lead byte; nor does a stray continuation byte.
    std::size_t length = lead < 0x80                   ? 1
                         : lead >= 0xC2 && lead < 0xE0 ? 2
                         : lead >= 0xE0 && lead < 0xF0 ? 3
                         : lead >= 0xF0 && lead < 0xF5 ? 4
                                                       : 0;
    if (length == 0 || at + length > text.size()) return 0;
    // The shift leaves the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four. For C3 A9 the lead gives 3, and 3 << 6 | 0x29 is U+00E9.
    point = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        point = point << 6 | (byte(i) & 0x3F);
    }
    // The lead byte alone doesn't rule these out: E0 80 80 has a valid shape but decodes to 0.
    const bool overlong = (length == 3 && point < 0x800) || (length == 4 && point < 0x10000);
    const bool surrogate = point >= 0xD800 && point <= 0xDFFF;
    if (overlong || surrogate || point > 0x10FFFF) return 0;
    return length;
}

// Besides the ASCII controls and DEL this covers U+0080 to U+009F, some of which terminals may
// take as the start of an escape sequence.
bool isControl(char32_t point) {
    return point < 0x20 || (point >= 0x7F && point < 0xA0);
}

}  // namespace

std::string localeLanguage(const char* lcAll, const char* lcMessages, const char* lang) {
    const char* value = lcAll;
    for (const char* next : {lcMessages, lang}) {
        // An empty variable counts as unset: with lcAll "" and lcMessages "de_DE.UTF-8", the
        // second is used and lang is ignored.
        if (value == nullptr || *value == '\0') value = next;
    }
    if (value == nullptr) return "";
    std::string code;
    for (const char* c = value; std::isalpha(static_cast<unsigned char>(*c)) != 0; ++c) {
        code += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    }
    // "C.UTF-8" stops at the dot with one letter and "POSIX" has five, so both give no language. A
    // three-letter code passes, but matches no row of kLanguages and so leads to the first block.
    if (code.size() < 2 || code.size() > 3 || code == "c" || code == "posix") return "";
    return code;
}

std::string cleanDiscText(std::string_view text) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        char32_t point = 0;
        const std::size_t length = sequenceAt(text, at, point);
        if (length == 0) {
            out += kReplacement;
            // Moving on by one byte, not by the length the lead promised, keeps good text after a
            // bad byte: in C3 42 the C3 is replaced and the "B" survives.
            ++at;
            continue;
        }
        // A tab becomes a blank so the words around it stay apart; other controls vanish.
        if (point == '\t') {
            out += ' ';
        } else if (!isControl(point)) {
            out += text.substr(at, length);
        }
        at += length;
    }
    // Trimming comes last, so blanks made from tabs at either end go too.
    const std::size_t first = out.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

#ifdef TONDEL_HAVE_CDIO

namespace {

// Several codes may share a language, as "no" and "nb" do.
struct LanguageCode {
    std::string_view code;
    cdtext_lang_t language;
};

// ISO 639 codes of the languages CD-Text names, the ones a locale is likely to ask for.
constexpr std::array kLanguages = {
    LanguageCode{"cs", CDTEXT_LANGUAGE_CZECH},     LanguageCode{"da", CDTEXT_LANGUAGE_DANISH},
    LanguageCode{"de", CDTEXT_LANGUAGE_GERMAN},    LanguageCode{"en", CDTEXT_LANGUAGE_ENGLISH},
    LanguageCode{"es", CDTEXT_LANGUAGE_SPANISH},   LanguageCode{"fr", CDTEXT_LANGUAGE_FRENCH},
    LanguageCode{"it", CDTEXT_LANGUAGE_ITALIAN},   LanguageCode{"nl", CDTEXT_LANGUAGE_DUTCH},
    LanguageCode{"no", CDTEXT_LANGUAGE_NORWEGIAN}, LanguageCode{"nb", CDTEXT_LANGUAGE_NORWEGIAN},
    LanguageCode{"pl", CDTEXT_LANGUAGE_POLISH},    LanguageCode{"pt", CDTEXT_LANGUAGE_PORTUGUESE},
    LanguageCode{"fi", CDTEXT_LANGUAGE_FINNISH},   LanguageCode{"sv", CDTEXT_LANGUAGE_SWEDISH},
    LanguageCode{"tr", CDTEXT_LANGUAGE_TURKISH},   LanguageCode{"hu", CDTEXT_LANGUAGE_HUNGARIAN},
    LanguageCode{"ru", CDTEXT_LANGUAGE_RUSSIAN},   LanguageCode{"uk", CDTEXT_LANGUAGE_UKRAINIAN},
    LanguageCode{"el", CDTEXT_LANGUAGE_GREEK},     LanguageCode{"ja", CDTEXT_LANGUAGE_JAPANESE},
    LanguageCode{"ko", CDTEXT_LANGUAGE_KOREAN},    LanguageCode{"zh", CDTEXT_LANGUAGE_CHINESE},
};

// The block to read: the first in `language`, else the first there is.
int chosenBlock(std::vector<std::uint8_t> packs, std::string_view language) {
    // `packs` is a copy of the caller's bytes, since libcdio is handed a writable pointer.
    cdtext_t* whole = cdtext_init();
    int chosen = -1;
    if (cdtext_data_init(whole, packs.data(), packs.size()) == 0) {
        const cdtext_lang_t* languages = cdtext_list_languages_v2(whole);
        const auto wanted = std::ranges::find(kLanguages, language, &LanguageCode::code);
        for (int i = 0; languages != nullptr && i < 8; ++i) {
            const bool used = languages[i] != CDTEXT_LANGUAGE_BLOCK_UNUSED;
            // The first used block is the fallback. With English in block 0 and German in block 1,
            // "de" moves the choice to 1 and stops, while "fr" or an empty language leaves it at
            // 0.
            if (used && chosen < 0) chosen = i;
            if (used && wanted != kLanguages.end() && languages[i] == wanted->language) {
                chosen = i;
                break;
            }
        }
    }
    cdtext_destroy(whole);
    return chosen;
}

// Track 0 stands for the album. The text is copied out, so the result outlives cdtext_destroy.
std::string fieldOf(const cdtext_t* text, cdtext_field_t field, int track) {
    const char* value = cdtext_get_const(text, field, static_cast<track_t>(track));
    return value == nullptr ? "" : cleanDiscText(value);
}

}  // namespace

void applyCdText(std::span<const std::uint8_t> packs, std::string_view language, Disc& disc) {
    const int chosen = chosenBlock({packs.begin(), packs.end()}, language);
    // A choice of -1 means libcdio could not parse the packs or listed no used block, and the disc
    // is left as it was.
    const std::optional<TextBlock> block = chosen < 0 ? std::nullopt : readTextBlock(packs, chosen);
    if (!block) return;
    std::vector<std::uint8_t> alone = packedAlone(*block);
    cdtext_t* text = cdtext_init();
    if (cdtext_data_init(text, alone.data(), alone.size()) == 0) {
        disc.title = fieldOf(text, CDTEXT_FIELD_TITLE, 0);
        disc.performer = fieldOf(text, CDTEXT_FIELD_PERFORMER, 0);
        for (std::size_t i = 0; i < disc.tracks.size(); ++i) {
            // Tracks are asked for by their number on the disc, not their index: with firstTrack
            // 3, tracks[2] is track 5. packedAlone keeps those numbers by filling the earlier
            // tracks with blanks.
            const int track = disc.firstTrack + static_cast<int>(i);
            disc.tracks[i].title = fieldOf(text, CDTEXT_FIELD_TITLE, track);
            disc.tracks[i].performer = fieldOf(text, CDTEXT_FIELD_PERFORMER, track);
        }
    }
    cdtext_destroy(text);
}

#else

// The same signature lets callers build without libcdio; the disc keeps what it had.
void applyCdText(std::span<const std::uint8_t>, std::string_view, Disc&) {}

#endif

}  // namespace tondel::platform
