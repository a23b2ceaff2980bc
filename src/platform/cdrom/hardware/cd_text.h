// CD-Text as a drive hands it out (READ TOC format 5: packs of 18 bytes in up to eight
// language blocks) turned into a disc's album and track titles and performers: libcdio
// lists the blocks' languages, and decodes and converts to UTF-8 the one chosen, handed to
// it alone (cd_text_packs.h).
#pragma once

#include "platform/internal.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/cdrom/disc/disc.h"

namespace tondel::platform {

// The language the user reads, as a two-letter code ("de" for LANG=de_DE.UTF-8), from the
// variables in the order the C library asks them for messages; empty for C, POSIX or none.
std::string localeLanguage(const char* lcAll, const char* lcMessages, const char* lang);

// Text fit for the terminal and the session bus: valid UTF-8 without control characters
// (a byte that does not belong becomes U+FFFD), blanks at either end taken off.
std::string cleanDiscText(std::string_view text);

// Fills the disc's and its tracks' title and performer from `packs` (the reply without its
// 4-byte header), taking the block in `language` (a localeLanguage() code) or else the
// first. Nothing changes where the packs hold no text.
void applyCdText(std::span<const std::uint8_t> packs, std::string_view language, Disc& disc);

}  // namespace tondel::platform
