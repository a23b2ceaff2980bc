// What a disc in the test double carries beside its TOC: CD-Text in up to eight language
// blocks, the media catalog number and the tracks' ISRCs, read from a text file:
//   catalog 4006381333931         the MCN (READ SUB-CHANNEL format 2)
//   isrc 2 DEABC1234567           track 2's ISRC (format 3)
//   block 0x09 iso8859-1          a new block: its language code and character code
//                                 (ascii, iso8859-1, msjis; msjis is double-byte)
//   title 0 Album                 a field of the block: title, performer, songwriter,
//   performer 1 Someone           composer, arranger, message; track 0 is the album
// A value is the rest of the line, its bytes as they are, `\xNN` standing for a byte.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cdrom_double {

struct TextBlock {
    uint8_t language = 0;
    uint8_t charset = 0;  // 0x00 ISO 8859-1, 0x01 ASCII, 0x80 MS-JIS
    // (pack type 0x80-0x85, track) -> the value's bytes
    std::map<std::pair<int, int>, std::string> fields;
    bool doubleByte() const { return charset == 0x80; }
};

struct DiscText {
    std::string catalog;
    std::map<int, std::string> isrc;
    std::vector<TextBlock> blocks;
};

// nullopt (the reason on stderr) when the file does not read or a line is malformed.
std::optional<DiscText> loadDiscText(const std::string& path);

// The CD-Text packs of READ TOC format 5 (18 bytes each, CRC included) for a disc of tracks
// `first` to `last`: each block's text packs, then its three size-information packs.
std::vector<uint8_t> cdTextPacks(const DiscText& text, int first, int last);

}  // namespace cdrom_double
