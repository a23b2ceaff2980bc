// What `tondel-drive disc` reports, asked of a drive holding the disc the way the command
// asks (request by request, each through the message codec): the disc IDs against
// libdiscid's own over tables of contents written out here, the facts and track lines of a
// sheet, a 99-track disc over several replies, a disc changed between them, and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#ifdef TONDEL_HAVE_DISCID
#include <discid/discid.h>
#endif

#include "platform/cdrom/disc/disc_ids.h"
#include "platform/cdrom/disc/disc_report.h"
#include "platform/cdrom/disc/disc_title.h"
#include "platform/cdrom/open_disc.h"
#include "platform/cdrom/remote/remote_drive.h"
#include "platform/cdrom/virtual/builtin_discs.h"
#include "platform/drive/drive_requests.h"
#include "platform/printable_text.h"
#include "support/image_files.h"

namespace tondel::platform {
namespace {

using tondel::testing::ImageFolder;

// The drive's clock stands still at this value, so nothing in a report can depend on when the test
// runs.
std::int64_t noonMs() {
    return 1000;
}

// Each request and reply through the codec, as over the socket; every reply counted.
struct AskedDrive {
    // An empty optional makes a drive with no disc in it.
    explicit AskedDrive(std::optional<Disc> disc) : holding(noonMs, std::move(disc)) {}

    // Encodes and decodes the request, lets the drive answer it, then does the same to the reply.
    // A message that does not survive its own encoding gives nullopt, which askDiscLines sees as a
    // drive that did not answer.
    std::optional<Message> ask(const Message& request) {
        const auto sent = decodeMessage(encodeMessage(request));
        if (!sent) return std::nullopt;
        ++replies;
        // The count goes up first, so the hook gets 1 for the first request. It runs before the
        // drive answers, so a change it makes to the drive already shows in that same reply.
        if (beforeReply) beforeReply(replies);
        auto back = decodeMessage(encodeMessage(answerRequest(holding, *sent).reply));
        if (!back) return std::nullopt;
        return *std::move(back);
    }
    // Runs the whole exchange through ask(). The count in `replies` carries on over repeated
    // calls, as nothing resets it.
    DiscLinesAnswer lines() {
        return askDiscLines([this](const Message& request) { return ask(request); });
    }

    DriveHolding holding;
    int replies = 0;
    std::function<void(int)> beforeReply;
};

// For discs that must be reported: a refusal or a missing answer fails the test here, but the
// lines are still returned. Callers that index into them have to check the size themselves.
std::vector<std::string> reportOf(std::optional<Disc> disc) {
    const DiscLinesAnswer answer = AskedDrive(std::move(disc)).lines();
    EXPECT_TRUE(answer.answered);
    EXPECT_EQ(answer.refusal, "");
    return answer.lines;
}

// The value of the first line that starts with "key: ". A missing line and an empty value both
// give "", so comparing with "" cannot tell the two apart.
std::string valueOf(const std::vector<std::string>& lines, const std::string& key) {
    for (const std::string& line : lines) {
        if (line.starts_with(key + ": ")) return line.substr(key.size() + 2);
    }
    return "";
}

// Splits at each tab and keeps empty fields: "a\t\tb" gives three parts, and an empty line gives
// one empty part. Starting with one part means back() is valid from the first character.
std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> parts(1);
    for (char c : line) {
        if (c == '\t') {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    return parts;
}

// "mm:ss:ff" of a frame count, as a sheet writes it.
std::string cueTime(std::int64_t frames) {
    char text[16];
    // There are 75 frames to a second and 4500 to a minute. Frame 20000 is 4 minutes (18000),
    // leaving 2000 frames, which are 26 seconds and 50 frames: "04:26:50".
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(frames / 4500),
                  static_cast<int>(frames / 75 % 60), static_cast<int>(frames % 75));
    return text;
}

// A sheet over one sparse BIN: tracks at these absolute frames (lead-in counted), `data`
// marking MODE1 tracks, the lead-out where the file ends; `trackText` goes into each track,
// `header` before the file.
std::string writeSheet(const ImageFolder& folder, const std::string& name,
                       const std::vector<std::int64_t>& starts, std::int64_t leadOut,
                       const std::vector<bool>& data = {},
                       const std::function<std::string(std::size_t)>& trackText = {},
                       const std::string& header = "") {
    // The file has to exist before it can be resized, so it is written empty first. A sector is
    // 2352 bytes and the 150 lead-in frames are not in the file, so a lead-out of 30150 makes
    // 30000 sectors. A lead-out below 150 would wrap round to a huge size.
    std::filesystem::resize_file(folder.write(name + ".bin", std::string()),
                                 static_cast<std::uintmax_t>(leadOut - 150) * 2352);
    std::string sheet = header + "FILE \"" + name + ".bin\" BINARY\n";
    for (std::size_t i = 0; i < starts.size(); ++i) {
        char number[24];
        std::snprintf(number, sizeof number, "%02zu", i + 1);
        // `data` may be shorter than `starts`; tracks past its end are audio, so an empty list
        // makes an audio disc.
        const bool isData = i < data.size() && data[i];
        sheet += std::string("  TRACK ") + number + (isData ? " MODE1/2352\n" : " AUDIO\n");
        if (trackText) sheet += trackText(i);
        // Sheet times count from the start of the file, so the lead-in comes off: a track at 15150
        // is written as 15000 frames, "03:20:00".
        sheet += "    INDEX 01 " + cueTime(starts[i] - 150) + "\n";
    }
    return folder.write(name + ".cue", sheet);
}

// Takes a built-in disc's name or an image's path. A failure is recorded and an empty Disc
// returned, so the caller's own checks run on. Two things can be absent: the result, when opening
// failed, and the disc within it.
Disc opened(const std::string& path) {
    OpenedDisc disc = openDisc(path);
    EXPECT_TRUE(disc.ok()) << disc.error();
    if (!disc || !*disc) return Disc{};
    return **std::move(disc);
}

// A table of contents as libdiscid takes it: the lead-out, then each track's offset.
struct Toc {
    // The number of the last track. Numbering starts at 1, so `offsets` holds last + 1 values and
    // offsets[n] is the start of track n.
    int last = 0;
    std::vector<int> offsets;  // offsets[0] the lead-out
};

#ifdef TONDEL_HAVE_DISCID
// libdiscid's IDs for a table of contents: MusicBrainz's from `audio`, freedb's from `all`.
std::pair<std::string, std::string> libdiscidIds(const Toc& audio, const Toc& all) {
    const auto idOf = [](const Toc& toc, bool freedb) {
        // Room for the lead-out and 99 tracks, the most a disc can have. Places past the last
        // track stay zero.
        int offsets[100] = {};
        std::copy(toc.offsets.begin(), toc.offsets.end(), offsets);
        DiscId* id = discid_new();
        EXPECT_TRUE(discid_put(id, 1, toc.last, offsets));
        // The text belongs to the DiscId, so it is copied into a string before discid_free
        // releases it.
        std::string text = freedb ? discid_get_freedb_id(id) : discid_get_id(id);
        discid_free(id);
        return text;
    };
    return {idOf(audio, false), idOf(all, true)};
}
#endif

// Evenly spaced track starts: counting(150, 2000, 99) runs from 150 to 150 + 98 × 2000 = 196150,
// which leaves the last track room before a lead-out at 200150.
std::vector<int> counting(int from, int step, int count) {
    std::vector<int> values;
    for (int i = 0; i < count; ++i) values.push_back(from + i * step);
    return values;
}

std::vector<std::int64_t> wide(const std::vector<int>& values) {
    return {values.begin(), values.end()};
}

// The expected tables are written out by hand and given straight to libdiscid, so a mistake in how
// the report builds its own table shows as a different ID.
TEST(DiscReport, TheDiscIdsAreLibdiscidsOwnForEveryKindOfDisc) {
    const ImageFolder folder;
    const std::vector<int> twelve = {150,   11040,  23089,  39169,  53476,  71528,
                                     90501, 104785, 121981, 143657, 158280, 172839};
    const std::vector<int> ninetyNine = counting(150, 2000, 99);
    struct Case {
        std::string name;
        std::string disc;  // a built-in name or an image's path
        Toc audio;         // what MusicBrainz counts
        Toc all;           // what freedb counts
    };
    // Absolute frames with the lead-in counted: msf(0, 2, 0) is 150, where the first track starts.
    const auto msf = [](int m, int s, int f) { return (m * 60 + s) * 75 + f; };
    // Takes the list by value, so the shared track lists below stay without a lead-out and can be
    // used for both tables of a case.
    const auto withLeadOut = [](int leadOut, std::vector<int> offsets) {
        offsets.insert(offsets.begin(), leadOut);
        return offsets;
    };
    const std::vector<int> demo = {msf(0, 2, 0),    msf(4, 12, 37),  msf(8, 1, 15),
                                   msf(11, 45, 60), msf(15, 30, 10), msf(19, 58, 44),
                                   msf(23, 20, 5),  msf(27, 41, 70), msf(31, 9, 22),
                                   msf(35, 33, 48), msf(38, 50, 12), msf(42, 7, 33)};
    const std::vector<int> enhanced = {msf(0, 2, 0), msf(3, 30, 0), msf(7, 10, 20), msf(10, 45, 0),
                                       msf(15, 20, 0)};
    const std::vector<int> mixed = {msf(0, 2, 0),  msf(12, 0, 0),   msf(15, 20, 10),
                                    msf(19, 5, 0), msf(23, 40, 50), msf(27, 2, 2)};
    // The data track starts 11400 frames, the gap between sessions, after 60000. MusicBrainz's
    // table leaves that track out and ends at 71400 − 11400 = 60000, while freedb's keeps it and
    // ends at the real lead-out.
    const std::vector<int> imageEnhanced = {150, 20000, 40000, 60000 + 11400};
    // Here the data track comes first. It stays in both tables, so the two are the same for this
    // disc.
    const std::vector<int> imageMixed = {150, 30000, 45000};
    const std::vector<Case> cases = {
        {"demo",
         "demo",
         {12, withLeadOut(msf(45, 12, 0), demo)},
         {12, withLeadOut(msf(45, 12, 0), demo)}},
        {"built-in enhanced",
         "enhanced",
         {4, withLeadOut(msf(15, 20, 0) - 11400, {enhanced.begin(), enhanced.end() - 1})},
         {5, withLeadOut(msf(25, 0, 0), enhanced)}},
        {"built-in mixed",
         "mixed",
         {6, withLeadOut(msf(31, 0, 0), mixed)},
         {6, withLeadOut(msf(31, 0, 0), mixed)}},
        {"short",
         "short",
         {3, {msf(1, 2, 0), msf(0, 2, 0), msf(0, 22, 0), msf(0, 42, 0)}},
         {3, {msf(1, 2, 0), msf(0, 2, 0), msf(0, 22, 0), msf(0, 42, 0)}}},
        {"12-track sheet",
         writeSheet(folder, "twelve", wide(twelve), 192357),
         {12, withLeadOut(192357, twelve)},
         {12, withLeadOut(192357, twelve)}},
        {"one-track sheet",
         writeSheet(folder, "one", {150}, 30150),
         {1, {30150, 150}},
         {1, {30150, 150}}},
        {"99-track sheet",
         writeSheet(folder, "many", wide(ninetyNine), 200150),
         {99, withLeadOut(200150, ninetyNine)},
         {99, withLeadOut(200150, ninetyNine)}},
        {"Enhanced sheet",
         writeSheet(folder, "enhanced", wide(imageEnhanced), 90000, {false, false, false, true}),
         {3, {60000, 150, 20000, 40000}},
         {4, withLeadOut(90000, imageEnhanced)}},
        {"mixed-mode sheet",
         writeSheet(folder, "mixed", wide(imageMixed), 60000, {true}),
         {3, withLeadOut(60000, imageMixed)},
         {3, withLeadOut(60000, imageMixed)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> lines = reportOf(opened(c.disc));
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[0], "disc: " + c.disc);
        // Track count and lead-out are those of the whole disc, so they are compared with freedb's
        // table, which keeps a trailing data track.
        EXPECT_EQ(valueOf(lines, "tracks"), std::to_string(c.all.last));
        EXPECT_EQ(valueOf(lines, "lead-out"), cueTime(c.all.offsets[0]));
#ifdef TONDEL_HAVE_DISCID
        const auto [musicBrainz, freedb] = libdiscidIds(c.audio, c.all);
        EXPECT_EQ(valueOf(lines, "musicbrainz"), musicBrainz);
        EXPECT_EQ(valueOf(lines, "freedb"), freedb);
        // Both sides of the comparison above come from libdiscid. These fixed IDs also catch a
        // wrong call to it that both sides might share.
        if (c.name == "12-track sheet") {
            EXPECT_EQ(musicBrainz, "Zu_tQ7K_EBKJtpLD0jNanb5TIHs-");
            EXPECT_EQ(freedb, "860a020c");
        }
#else
        EXPECT_EQ(valueOf(lines, "musicbrainz"), "");
#endif
    }
    // A disc without an audio track has no IDs.
    const std::vector<std::string> data = reportOf(builtInDisc("data"));
    EXPECT_EQ(valueOf(data, "musicbrainz"), "");
    EXPECT_EQ(valueOf(data, "freedb"), "");
    EXPECT_EQ(data.back(), "01\t00:02:00\t52:28\tdata");
}

// The three tracks are 15000 frames each, hence 03:20 for all of them. Each one tests something
// else: control characters, a Latin-1 byte, and a data track without texts.
TEST(DiscReport, ASheetsCodesAndTextsComeOutCleanAndSplitByTabs) {
    const ImageFolder folder;
    const std::string sheet = writeSheet(
        folder, "album", {150, 15150, 30150}, 45150, {false, false, true},
        [](std::size_t i) {
            // The tab and the escape character each come out as one space. Left in, the tab would
            // split the title into two fields; with the space before it, the escape leaves two
            // spaces before "[31mred".
            if (i == 0)
                return std::string("    TITLE \"Tab\tand \x1b[31mred\"\n    ISRC GBAYE0000351\n");
            if (i == 1) return std::string("    PERFORMER \"Caf\xe9 Trio\"\n");
            return std::string();
        },
        "CATALOG 0724384960650\nTITLE \"The Album\"\nPERFORMER \"Someone\"\n");
    const std::vector<std::string> lines = reportOf(opened(sheet));
    EXPECT_EQ(valueOf(lines, "catalog"), "0724384960650");
    EXPECT_EQ(valueOf(lines, "title"), "The Album");
    EXPECT_EQ(valueOf(lines, "performer"), "Someone");
    ASSERT_GE(lines.size(), 3u);
    const std::vector<std::string> tracks(lines.end() - 3, lines.end());
    EXPECT_EQ(fields(tracks[0]),
              (std::vector<std::string>{"01", "00:02:00", "03:20", "audio", "isrc=GBAYE0000351",
                                        "title=Tab and  [31mred"}));
    // Latin-1 from a sheet comes out as UTF-8.
    EXPECT_EQ(fields(tracks[1]), (std::vector<std::string>{"02", "03:22:00", "03:20", "audio",
                                                           "performer=Caf\u00e9 Trio"}));
    // A track without codes or texts ends after its kind, with no empty field behind it.
    EXPECT_EQ(tracks[2], "03\t06:42:00\t03:20\tdata");
}

TEST(DiscReport, ATitleTooLongForALineIsCutAtTheEndOfACharacter) {
    Disc disc = *builtInDisc("short");
    // Two-byte characters from an even and from an odd place in the line.
    for (const std::string start : {"", "x"}) {
        // The title alone is filled up to the line limit, so with the number and times before it
        // the line has to be cut.
        disc.tracks[0].title = start;
        while (disc.tracks[0].title.size() < kMaxReportLine) disc.tracks[0].title += "\u00e9";
        const std::vector<std::string> lines = discReport(disc, "short", titlesFor(disc, nullptr));
        // The disc has three tracks and their lines come last, so this is track 1.
        const std::string& line = lines[lines.size() - 3];
        EXPECT_LE(line.size(), kMaxReportLine);
        // Cutting before a two-byte character that does not fit loses at most one byte of the
        // limit. The two starts differ by one byte, so in one of them the limit falls inside a
        // character.
        EXPECT_GE(line.size(), kMaxReportLine - 1);
        EXPECT_TRUE(line.ends_with("\u00e9"));
        EXPECT_EQ(printableText(line, "\t"), line) << "valid UTF-8 throughout";
    }
}

TEST(DiscReport, NinetyNineTracksWithLongTitlesComeInSeveralRepliesAndWhole) {
    const ImageFolder folder;
    const std::string longTitle(300, 'x');
    // The track number leads each title, so a line lost, repeated or out of place between replies
    // would show.
    const std::string sheet = writeSheet(
        folder, "many", wide(counting(150, 1500, 99)), 150 + 99 * 1500, {},
        [&](std::size_t i) { return "    TITLE \"" + std::to_string(i + 1) + longTitle + "\"\n"; });
    AskedDrive drive(opened(sheet));
    const DiscLinesAnswer answer = drive.lines();
    ASSERT_TRUE(answer.answered);
    EXPECT_GE(drive.replies, 8) << "99 lines of over 300 bytes fit no one message";
    // Three lines for the disc, its track count and its lead-out, two for the IDs when libdiscid
    // is built in, then one for each track.
    ASSERT_EQ(answer.lines.size(), 3u + (discIdsBuiltIn() ? 2u : 0u) + 99u);
    for (int track = 1; track <= 99; ++track) {
        // The track lines are the last 99: track 1 is at size − 99 and track 99 at size − 1.
        const std::vector<std::string> parts =
            fields(answer.lines[answer.lines.size() - 100 + track]);
        ASSERT_EQ(parts.size(), 5u);
        char number[8];
        std::snprintf(number, sizeof number, "%02d", track);
        EXPECT_EQ(parts[0], number);
        EXPECT_EQ(parts[4], "title=" + std::to_string(track) + longTitle);
    }
}

TEST(DiscReport, ADiscSwappedBetweenRepliesIsReportedWholeFromItsFirstLine) {
    const ImageFolder folder;
    const std::string sheet =
        writeSheet(folder, "many", wide(counting(150, 1500, 99)), 150 + 99 * 1500, {},
                   [](std::size_t) { return "    TITLE \"" + std::string(200, 'y') + "\"\n"; });
    AskedDrive drive(opened(sheet));
    drive.beforeReply = [&](int reply) {
        // By the second request the first reply has already given lines of the old disc. The count
        // never returns to 2, so the disc is swapped once even when the report starts again.
        if (reply != 2) return;
        FrontPanel& panel = drive.holding.panel;
        ASSERT_TRUE(panel.eject());
        ASSERT_TRUE(panel.insert("demo"));
        ASSERT_TRUE(panel.close());
    };
    const DiscLinesAnswer answer = drive.lines();
    ASSERT_TRUE(answer.answered);
    // Comparing the whole list also shows that no line of the first disc was left at the front.
    EXPECT_EQ(answer.lines, reportOf(builtInDisc("demo")));
}

// A refusal still counts as an answer: `answered` is true and the reason is in `refusal`. Only a
// missing or misshapen reply makes `answered` false.
TEST(DiscReport, WithTheTrayOpenOrNoDiscItIsRefused) {
    AskedDrive open(builtInDisc("demo"));
    ASSERT_TRUE(open.holding.panel.eject());
    DiscLinesAnswer answer = open.lines();
    EXPECT_TRUE(answer.answered);
    EXPECT_TRUE(answer.lines.empty());
    EXPECT_EQ(answer.refusal, "the tray is open");

    answer = AskedDrive(std::nullopt).lines();
    EXPECT_TRUE(answer.answered);
    EXPECT_EQ(answer.refusal, "there is no disc in the drive");

    // A drive that does not answer, or answers out of shape, gives no lines.
    EXPECT_FALSE(askDiscLines([](const Message&) { return std::nullopt; }).answered);
    EXPECT_FALSE(askDiscLines([](const Message&) {
                     return std::optional(makeMessage(MessageKind::Reply, {1, 0, 5, 0}, "a\nb"));
                 }).answered);
}

// The titles' one place: the record's first, then the cache's for what it leaves empty.
class KeptTitles final : public TitleCache {
  public:
    // Knows one disc, by its name, and lists two tracks for a disc of three, so the third has no
    // title from anywhere.
    std::optional<DiscTitles> titles(const Disc& disc) const override {
        if (disc.name != "short") return std::nullopt;
        return DiscTitles{"Kept Album", "Kept Band", {{"Kept One", ""}, {"Kept Two", "Guest"}}};
    }
};

// Title and performer are filled separately, so one track can take its title from the disc and its
// performer from the cache, as track 2 does here.
TEST(DiscTitles, TheRecordComesFirstThenTheCacheForEveryPlaceATrackIsNamed) {
    Disc disc = *builtInDisc("short");
    disc.title = "Sheet Album";
    // The line break has to come out as a space, since a title goes into single lines such as the
    // report's.
    disc.tracks[1].title = "Sheet\nTwo";
    // The drive below holds a pointer to this cache, so it is declared first and outlives the
    // drive.
    const KeptTitles cache;
    const DiscTitles titles = titlesFor(disc, &cache);
    EXPECT_EQ(titles.title, "Sheet Album");
    EXPECT_EQ(titles.performer, "Kept Band");
    ASSERT_EQ(titles.tracks.size(), 3u);
    EXPECT_EQ(titles.tracks[0].title, "Kept One");
    EXPECT_EQ(titles.tracks[1].title, "Sheet Two");
    EXPECT_EQ(titles.tracks[1].performer, "Guest");
    EXPECT_EQ(titles.tracks[2].title, "");
    EXPECT_EQ(titlesFor(disc, nullptr).performer, "");

    // The drive's status line, its panel status (the window title's source) and its disc
    // report all name track 1 by the cache's title.
    AskedDrive drive(disc);
    drive.holding.titleCache = &cache;
    // Track 1 has no performer of its own in either place, so the album's stands after its title.
    EXPECT_TRUE(statusLine(drive.holding).ends_with("; 1. Kept One \u2014 Kept Band"))
        << statusLine(drive.holding);
    EXPECT_EQ(discWindowTitle(titledStatus(drive.holding)),
              "Tondel \u2014 1. Kept One \u2014 Kept Band");
    const DiscLinesAnswer answer = drive.lines();
    EXPECT_EQ(valueOf(answer.lines, "performer"), "Kept Band");
    // The report does not fill in the album's performer for a track: track 3 has no texts and its
    // line ends at the kind.
    EXPECT_EQ(answer.lines.back(), "03\t00:42:00\t00:20\taudio");
    EXPECT_EQ(fields(answer.lines[answer.lines.size() - 2]).back(), "performer=Guest");
}

}  // namespace
}  // namespace tondel::platform
