// NRG images the tests write. An NRG is the disc's sectors, then chunks that describe the
// tracks, then a footer with the chunks' offset: "NERO" and 32 bits (Nero before 5.5) or
// "NER5" and 64 bits (Nero 5.5 on); every number is big-endian.
// - Track at once: one entry per track (ETNF, 32-bit, or ETN2, 64-bit) with its offset in
//   the file, its length, its mode (7 audio, 0 MODE1 of 2,048-byte sectors) and its first
//   sector not counting pregaps; libcdio puts 2 seconds of gap, not stored, before every
//   track after the first, and wants a track's offset to be its first sector times its
//   sector size (so the writer pads where the sector size changes).
// - Disc at once (audio only): the file holds the disc from 00:00:00, the 2 seconds before
//   track 1 and every track's index-0 area included; a CUEX chunk gives each track's INDEX 00
//   and INDEX 01 (and the lead-out), a DAOX (64-bit) or DAOI (32-bit) chunk their offsets.
// - CD-Text (a CDTX chunk): the packs a disc's lead-in holds, 18 bytes each.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tondel::testing {

enum class NrgFooter { Nero, Ner5 };
enum class NrgLayout { TrackAtOnce, DiscAtOnce };

// A title and a performer: the disc's, then each track's.
struct NrgText {
    std::string title;
    std::string performer;
};

struct NrgTrack {
    bool data = false;                  // MODE1, 2,048-byte sectors; otherwise audio
    std::vector<std::uint8_t> sectors;  // the track's stored sectors from its INDEX 01
    std::vector<std::uint8_t> pregap;   // disc at once: its stored index-0 area (not track 1)
    bool preEmphasis = false;           // disc at once: control bit 0x1 in its CUEX entries
};

class NrgWriter {
  public:
    NrgWriter(NrgFooter footer, NrgLayout layout) : footer_(footer), layout_(layout) {}

    // Disc at once: the catalog number (13 digits) its DAO chunk carries.
    NrgWriter& catalog(std::string digits) {
        catalog_ = std::move(digits);
        return *this;
    }
    // Disc at once: each track's ISRC (12 characters; empty: none), from track 1 on.
    NrgWriter& isrcs(std::vector<std::string> codes) {
        isrcs_ = std::move(codes);
        return *this;
    }

    // `cdText`, when given: the disc's, then one for each track.
    std::vector<std::uint8_t> image(const std::vector<NrgTrack>& tracks,
                                    const std::vector<NrgText>& cdText = {}) {
        out_.clear();
        std::vector<std::uint8_t> chunks =
            layout_ == NrgLayout::TrackAtOnce ? trackAtOnce(tracks) : discAtOnce(tracks);
        if (!cdText.empty()) chunk(chunks, "CDTX", cdTextPacks(cdText));
        const std::uint64_t chunksAt = out_.size();
        out_.insert(out_.end(), chunks.begin(), chunks.end());
        chunk(out_, "SINF", {0, 0, 0, 1});
        chunk(out_, "END!", {});
        if (footer_ == NrgFooter::Nero) {
            text(out_, "NERO");
            be(out_, chunksAt, 4);
        } else {
            text(out_, "NER5");
            be(out_, chunksAt, 8);
        }
        return out_;
    }

    static void be(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
        for (int i = bytes - 1; i >= 0; --i)
            out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    static void text(std::vector<std::uint8_t>& out, const std::string& chars) {
        out.insert(out.end(), chars.begin(), chars.end());
    }
    static void chunk(std::vector<std::uint8_t>& out, const std::string& id,
                      const std::vector<std::uint8_t>& data) {
        text(out, id);
        be(out, data.size(), 4);
        out.insert(out.end(), data.begin(), data.end());
    }

    // CD-Text in block 0, ISO-8859-1, English: the TITLE packs, the PERFORMER packs, then
    // the three size packs. Each text pack holds 12 bytes of the strings (disc first, each
    // ending in a zero) and names the track whose string it starts in, and how far in.
    static std::vector<std::uint8_t> cdTextPacks(const std::vector<NrgText>& text) {
        std::vector<std::uint8_t> packs;
        int sequence = 0;
        std::array<int, 16> counts{};
        for (const int type : {0x80, 0x81}) {
            std::string strings;
            std::vector<int> trackAt;  // the track each byte's string belongs to
            std::vector<int> placeAt;
            for (std::size_t track = 0; track < text.size(); ++track) {
                const std::string one =
                    (type == 0x80 ? text[track].title : text[track].performer) + '\0';
                for (std::size_t i = 0; i < one.size(); ++i) {
                    trackAt.push_back(static_cast<int>(track));
                    placeAt.push_back(static_cast<int>(std::min<std::size_t>(i, 15)));
                }
                strings += one;
            }
            strings.resize((strings.size() + 11) / 12 * 12, '\0');
            for (std::size_t at = 0; at < strings.size(); at += 12) {
                const std::size_t first = std::min(at, trackAt.size() - 1);
                pack(packs,
                     {static_cast<std::uint8_t>(type), static_cast<std::uint8_t>(trackAt[first]),
                      static_cast<std::uint8_t>(sequence++),
                      static_cast<std::uint8_t>(at < trackAt.size() ? placeAt[first] : 0)},
                     strings.substr(at, 12));
                ++counts[static_cast<std::size_t>(type - 0x80)];
            }
        }
        counts[15] = 3;
        const auto last = static_cast<std::uint8_t>(sequence + 2);
        const auto tracks = static_cast<std::uint8_t>(text.size() - 1);
        std::string size0 = {0x00, 1, static_cast<char>(tracks), 0};
        std::string size1(12, '\0');
        for (int i = 0; i < 8; ++i) size0 += static_cast<char>(counts[static_cast<std::size_t>(i)]);
        for (int i = 0; i < 8; ++i)
            size1[static_cast<std::size_t>(i)] =
                static_cast<char>(counts[static_cast<std::size_t>(8 + i)]);
        size1[8] = static_cast<char>(last);
        std::string size2(12, '\0');
        size2[4] = 0x09;  // English
        for (int i = 0; i < 3; ++i) {
            pack(packs,
                 {0x8F, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(sequence++), 0},
                 i == 0   ? size0
                 : i == 1 ? size1
                          : size2);
        }
        return packs;
    }

  private:
    // One pack: its 4 header bytes, 12 bytes of text, and the CRC-16 (CCITT) of them inverted.
    static void pack(std::vector<std::uint8_t>& out, std::array<std::uint8_t, 4> header,
                     const std::string& text) {
        std::vector<std::uint8_t> bytes(header.begin(), header.end());
        bytes.insert(bytes.end(), text.begin(), text.end());
        std::uint16_t crc = 0;
        for (const std::uint8_t byte : bytes) {
            crc = static_cast<std::uint16_t>(crc ^ byte << 8);
            for (int bit = 0; bit < 8; ++bit) {
                crc = static_cast<std::uint16_t>(crc & 0x8000 ? crc << 1 ^ 0x1021 : crc << 1);
            }
        }
        be(bytes, static_cast<std::uint16_t>(~crc), 2);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }

    int wide() const { return footer_ == NrgFooter::Nero ? 4 : 8; }

    std::vector<std::uint8_t> trackAtOnce(const std::vector<NrgTrack>& tracks) {
        std::vector<std::uint8_t> entries;
        std::uint64_t firstSector = 0;
        for (const NrgTrack& track : tracks) {
            const std::uint64_t block = track.data ? 2048 : 2352;
            out_.resize(firstSector * block, 0xA5);  // padding no track claims
            be(entries, out_.size(), wide());
            be(entries, track.sectors.size(), wide());
            be(entries, track.data ? 0 : 7, 4);
            be(entries, firstSector, 4);
            be(entries, 0, wide());
            out_.insert(out_.end(), track.sectors.begin(), track.sectors.end());
            firstSector += track.sectors.size() / block;
        }
        std::vector<std::uint8_t> chunks;
        chunk(chunks, footer_ == NrgFooter::Nero ? "ETNF" : "ETN2", entries);
        return chunks;
    }

    // One CUEX entry: control and address kind, track (BCD), index, and sector.
    static void cuex(std::vector<std::uint8_t>& out, int track, int index, std::int64_t lsn,
                     bool preEmphasis = false) {
        const int bcd = track == 0xAA ? track : track / 10 * 16 + track % 10;
        const std::uint8_t control = preEmphasis ? 0x11 : 0x01;
        out.insert(out.end(),
                   {control, static_cast<std::uint8_t>(bcd), static_cast<std::uint8_t>(index), 0});
        be(out, static_cast<std::uint32_t>(static_cast<std::int32_t>(lsn)), 4);
    }

    std::vector<std::uint8_t> discAtOnce(const std::vector<NrgTrack>& tracks) {
        constexpr std::int64_t kSector = 2352;
        out_.assign(150 * kSector, 0);  // the 2 seconds before track 1
        std::vector<std::uint8_t> cue;
        cuex(cue, 0, 0, -150);
        std::vector<std::uint8_t> dao(4, 0);  // its size, little-endian, filled in below
        dao.insert(dao.end(), catalog_.begin(), catalog_.end());
        dao.resize(4 + 13 + 3, 0);  // the catalog number, if any; TOC type 0: audio
        dao.push_back(1);
        dao.push_back(static_cast<std::uint8_t>(tracks.size()));
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            const int number = static_cast<int>(i) + 1;
            const auto index0 = static_cast<std::int64_t>(out_.size());
            out_.insert(out_.end(), tracks[i].pregap.begin(), tracks[i].pregap.end());
            const auto index1 = static_cast<std::int64_t>(out_.size());
            out_.insert(out_.end(), tracks[i].sectors.begin(), tracks[i].sectors.end());
            cuex(cue, number, 0, index0 / kSector - 150, tracks[i].preEmphasis);
            cuex(cue, number, 1, index1 / kSector - 150, tracks[i].preEmphasis);
            const std::size_t isrcAt = dao.size();
            if (i < isrcs_.size()) dao.insert(dao.end(), isrcs_[i].begin(), isrcs_[i].end());
            dao.resize(isrcAt + 12, 0);
            be(dao, kSector, 2);
            dao.insert(dao.end(), {0x07, 0, 0, 1});  // mode: audio
            be(dao, static_cast<std::uint64_t>(index0), wide());
            be(dao, static_cast<std::uint64_t>(index1), wide());
            be(dao, out_.size(), wide());
        }
        cuex(cue, 0xAA, 1, static_cast<std::int64_t>(out_.size()) / kSector - 150);
        for (int i = 0; i < 4; ++i) dao[i] = static_cast<std::uint8_t>((dao.size() + 8) >> (8 * i));
        std::vector<std::uint8_t> chunks;
        chunk(chunks, "CUEX", cue);
        chunk(chunks, footer_ == NrgFooter::Nero ? "DAOI" : "DAOX", dao);
        return chunks;
    }

    NrgFooter footer_;
    NrgLayout layout_;
    std::string catalog_;
    std::vector<std::string> isrcs_;
    std::vector<std::uint8_t> out_;
};

}  // namespace tondel::testing
