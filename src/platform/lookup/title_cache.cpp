// The title cache's files: CUE sheets written through a descriptor of the cache folder (so
// that no link on the way is followed once it is open) and read back by the sheet reader.
#include "platform/lookup/title_cache.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/cdrom/image/cue/cue_sheet.h"

namespace tondel::platform {
namespace {

// More than any disc's titles take; a larger file is no cache file of ours.
constexpr off_t kLargestFile = off_t{256} * 1024;

// Owns a file descriptor and closes it at the end of the scope, on early returns too. A negative
// one, from a failed open, is allowed and left alone. Copies are forbidden because two owners
// would close the same number twice.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

// Text fit for one line of a sheet: controls (line ends among them) become spaces.
std::string oneLine(std::string_view text) {
    std::string line(text);
    for (char& byte : line) {
        // Where char is signed, the UTF-8 bytes from 0x80 up would be negative, pass for controls
        // and be blanked without this cast.
        const auto code = static_cast<unsigned char>(byte);
        if (code < 0x20 || code == 0x7F) byte = ' ';
    }
    return line;
}

// Minutes, seconds and frames, at the CD's 75 frames a second: 15005 frames are 200 seconds and 5
// frames, so "03:20:05". The minutes are not wrapped at 60.
std::string msf(std::int64_t frames) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(frames / kFramesPerMinute),
                  static_cast<int>(frames / kFramesPerSecond % 60),
                  static_cast<int>(frames % kFramesPerSecond));
    return text;
}

void addText(std::string& sheet, std::string_view indent, const std::string& title,
             const std::string& performer) {
    if (!title.empty()) sheet += std::string(indent) + "TITLE \"" + oneLine(title) + "\"\n";
    if (!performer.empty()) {
        sheet += std::string(indent) + "PERFORMER \"" + oneLine(performer) + "\"\n";
    }
}

// The value of the first remark whose whole first word is `key`, or "" when there is none: for
// DISCID, "DISCID abc" gives "abc" while "DISCIDX abc" is passed over. The length test comes
// first, so the index after the key stays in range.
std::string remark(const CueSheet& sheet, std::string_view key) {
    for (const std::string& line : sheet.remarks) {
        if (line.size() > key.size() && line.starts_with(key) && line[key.size()] == ' ') {
            return line.substr(key.size() + 1);
        }
    }
    return "";
}

// A file of the folder read whole, through no link; nullopt when it cannot be.
std::optional<std::string> readCacheFile(const std::string& path) {
    // O_NONBLOCK keeps the open from hanging on a FIFO of that name; the test for a regular file
    // then turns it away.
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    struct stat info {};
    // The open descriptor is examined, not the path, so the file tested is the file read. The size
    // is checked before memory is taken for it.
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_size > kLargestFile) {
        return std::nullopt;
    }
    std::string text(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t got = ::read(file.get(), text.data() + done, text.size() - done);
        // A read may bring less than asked, hence the loop. Zero here means the file has shrunk
        // since fstat; half a sheet is not returned.
        if (got <= 0) return std::nullopt;
        done += static_cast<std::size_t>(got);
    }
    return text;
}

// The folder opened as a descriptor, made 0700 where missing. Those of ours (tondel and
// discs) must be real folders of this user; the cache home above them may be a link.
Result<int> openFolder(const std::string& folder) {
    // The last two slashes split the path: "/home/u/.cache/tondel/discs" gives the home
    // "/home/u/.cache" and the names "tondel" and "discs". A path with nothing above those two,
    // such as "/tondel/discs", is refused below.
    const std::size_t discs = folder.rfind('/');
    const std::size_t tondel =
        discs == 0 || discs == folder.npos ? folder.npos : folder.rfind('/', discs - 1);
    if (tondel == folder.npos || tondel == 0) {
        return Failure{"the title cache " + folder + " is no folder of the form HOME/tondel/discs"};
    }
    const std::string home = folder.substr(0, tondel);
    // Makes the last folder of the path only, so its parent must exist already. One that is there
    // is no error.
    if (::mkdir(home.c_str(), 0700) != 0 && errno != EEXIST) {
        return Failure{"cannot make " + home + ": " + std::strerror(errno)};
    }
    int fd = ::open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (const std::string& name :
         {folder.substr(tondel + 1, discs - tondel - 1), folder.substr(discs + 1)}) {
        if (fd < 0) break;
        // Takes over the descriptor of the step before and closes it when this round ends, while
        // `fd` moves on to the child. Each name is thus made and opened relative to a folder
        // already held open.
        const Descriptor parent(fd);
        if (::mkdirat(parent.get(), name.c_str(), 0700) != 0 && errno != EEXIST) {
            return Failure{"cannot make " + name + " in the title cache: " + std::strerror(errno)};
        }
        fd = ::openat(parent.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat info {};
        // The owner is read from the opened folder, so it cannot be exchanged between the test and
        // its use.
        if (fd >= 0 && (::fstat(fd, &info) != 0 || info.st_uid != ::getuid())) {
            ::close(fd);
            return Failure{"the title cache folder " + folder + " is not this user's"};
        }
    }
    if (fd < 0)
        return Failure{"cannot open the title cache " + folder + ": " + std::strerror(errno)};
    // The caller owns this descriptor and must close it; storeTitles hands it to a Descriptor.
    return fd;
}

// A new file, written whole and renamed over `name`: a reader sees the old sheet or the new.
Done writeAtomically(int folder, const std::string& name, const std::string& text) {
    // The process ID keeps two processes' temporary names apart, the counter two writes within one
    // process. O_EXCL then refuses a name that exists all the same.
    static std::atomic<unsigned> count{0};
    const std::string temporary =
        "." + name + "." + std::to_string(::getpid()) + "." + std::to_string(count++);
    const int fd = ::openat(folder, temporary.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return Failure{"cannot write the title cache: " + std::string(std::strerror(errno))};
    // A short write counts as a failure, so a cut sheet is not renamed into place.
    bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // close stands first so that it runs even after a failed write; it can also report a write
    // error that came late.
    written = ::close(fd) == 0 && written;
    // rename replaces a link of that name with the file: it never writes through it.
    if (!written || ::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) {
        // The message is made before the unlink, which could change errno.
        Failure why{"cannot write the title cache: " + std::string(std::strerror(errno))};
        ::unlinkat(folder, temporary.c_str(), 0);
        return why;
    }
    return {};
}

}  // namespace

// A cacheHome that is unset or not absolute is passed over for `home`; when neither is absolute
// the result is "", which cachedTitles and storeTitles take as no cache.
std::string titleCacheFolder(const char* cacheHome, const char* home) {
    if (cacheHome != nullptr && cacheHome[0] == '/') {
        return std::string(cacheHome) + "/tondel/discs";
    }
    if (home != nullptr && home[0] == '/') return std::string(home) + "/.cache/tondel/discs";
    return "";
}

std::string userTitleCacheFolder() {
    return titleCacheFolder(std::getenv("XDG_CACHE_HOME"), std::getenv("HOME"));
}

std::string titleSheet(const Disc& disc, const DiscIds& ids, const CachedTitles& titles) {
    std::string sheet;
    if (!ids.musicBrainz.empty()) sheet += "REM DISCID " + ids.musicBrainz + "\n";
    if (!ids.freedb.empty()) sheet += "REM FREEDB " + ids.freedb + "\n";
    addText(sheet, "", titles.title, titles.performer);
    // The disc's sectors are not kept: the file is named only so that the sheet reads.
    sheet +=
        "FILE \"" + (ids.musicBrainz.empty() ? ids.freedb : ids.musicBrainz) + ".bin\" BINARY\n";
    // Tracks without text are written too, so the sheet lists the whole disc under its own
    // numbers.
    for (int track = disc.firstTrack; track <= lastTrackNumber(disc); ++track) {
        const DiscTrack& on = *discTrack(disc, track);
        sheet += std::string("  TRACK ") + (track < 10 ? "0" : "") + std::to_string(track) +
                 (on.data ? " MODE1/2352\n" : " AUDIO\n");
        if (const CachedTrackTitles* text = trackTitles(titles, track)) {
            addText(sheet, "    ", text->title, text->performer);
        }
        // Disc starts count the pregap and the sheet's times do not: a track starting right at its
        // end gets 00:00:00. An earlier start is held at zero, as a sheet has no negative time.
        sheet += "    INDEX 01 " + msf(std::max<std::int64_t>(0, on.start - kPregapFrames)) + "\n";
    }
    return sheet;
}

std::optional<SheetTitles> titlesOfSheet(std::string_view text) {
    const CueResult read = parseCueSheet(text, "cache");
    if (!read) return std::nullopt;
    const CueSheet& sheet = *read;
    SheetTitles found;
    found.titles.title = sheet.title;
    found.titles.performer = sheet.performer;
    for (const CueTrack& track : sheet.tracks) {
        // A track without text is left out, so trackTitles gives nullptr for it after reading back
        // as well.
        if (track.title.empty() && track.performer.empty()) continue;
        found.titles.tracks.push_back({track.number, track.title, track.performer});
    }
    found.musicBrainz = remark(sheet, "DISCID");
    return found;
}

// The MusicBrainz ID is tried first, as the more exact key; a sheet missing or unreadable there
// falls through to the freedb ID.
std::optional<CachedTitles> cachedTitles(const DiscIds& ids, const std::string& folder) {
    if (folder.empty()) return std::nullopt;
    if (!ids.musicBrainz.empty()) {
        if (const auto text = readCacheFile(folder + "/" + ids.musicBrainz + ".cue")) {
            if (auto found = titlesOfSheet(*text)) return std::move(found->titles);
        }
    }
    if (ids.freedb.empty()) return std::nullopt;
    const auto text = readCacheFile(folder + "/" + ids.freedb + ".cue");
    std::optional<SheetTitles> found = text ? titlesOfSheet(*text) : std::nullopt;
    if (!found) return std::nullopt;
    // Different discs can share a freedb ID, so the sheet's DISCID remark must not name another
    // disc. When either side has no MusicBrainz ID there is nothing to compare and the sheet is
    // accepted.
    const bool otherDisc = !found->musicBrainz.empty() && !ids.musicBrainz.empty() &&
                           found->musicBrainz != ids.musicBrainz;
    if (otherDisc) return std::nullopt;
    return std::move(found->titles);
}

std::optional<CachedTitles> cachedTitles(const DiscIds& ids) {
    return cachedTitles(ids, userTitleCacheFolder());
}

Done storeTitles(const std::string& folder, const DiscIds& ids, const std::string& sheet) {
    if (folder.empty()) return Failure{"no title cache: neither XDG_CACHE_HOME nor HOME is set"};
    const auto opened = openFolder(folder);
    if (!opened) return opened.failure();
    const Descriptor discs(*opened);
    // The same sheet goes under both IDs, so either finds it later. A failure on the second leaves
    // the first file in place and is still reported.
    for (const std::string& id : {ids.musicBrainz, ids.freedb}) {
        if (id.empty()) continue;
        if (Done written = writeAtomically(discs.get(), id + ".cue", sheet); !written) {
            return written;
        }
    }
    return {};
}

}  // namespace tondel::platform
