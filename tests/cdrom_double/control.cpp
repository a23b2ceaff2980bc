/*
 * Keeps a simulated drive in step with a text file that may be rewritten while the drive is in
 * use. refresh compares the file's stat data with the last look and, on a difference, reads the
 * whole text and hands it to apply. apply first puts the injected faults back to their defaults
 * and then runs the lines in order. A fault therefore ends when its line goes, while the tray and
 * the disc stay as they are until a line moves them.
 */
#include "control.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "real.h"

namespace cdrom_double {

namespace {

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// A file that cannot be opened reads as empty, which apply takes as no wishes at all.
std::string readWhole(const std::string& path) {
    std::string text;
    const int fd = real().open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    real().close(fd);
    return text;
}

// 0 stands for a name not known here, which sends applyLine on to its log branch.
int errnoNamed(const std::string& name) {
    if (name == "EACCES") return EACCES;
    if (name == "EBUSY") return EBUSY;
    if (name == "ENOENT") return ENOENT;
    if (name == "ENXIO") return ENXIO;
    return 0;
}

// "1234" or "1200-1300" as an inclusive range; false when malformed.
bool parseRange(const std::string& text, std::pair<int32_t, int32_t>& out) {
    char* end = nullptr;
    const long first = std::strtol(text.c_str(), &end, 10);
    long last = first;
    // strtol stops at the dash: "1200-1300" gives 1200 with end on '-', then 1300 from the
    // character after it. Without a dash the range is the one sector.
    if (*end == '-') last = std::strtol(end + 1, &end, 10);
    if (end == text.c_str() || *end != '\0' || first < 0 || last < first) return false;
    out = {static_cast<int32_t>(first), static_cast<int32_t>(last)};
    return true;
}

// "750" or "-75": a count of frames; false when malformed or beyond an hour.
bool parseFrames(const std::string& text, int32_t& out) {
    char* end = nullptr;
    const long frames = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0' || frames < -270000 || frames > 270000) return false;
    out = static_cast<int32_t>(frames);
    return true;
}

// A whole positive number.
bool parsePositive(const std::string& text, long& out) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0' || value <= 0) return false;
    out = value;
    return true;
}

}  // namespace

bool Control::changed() {
    struct stat st {};
    const bool exists = !path.empty() && real().stat(path.c_str(), &st) == 0;
    if (!exists) {
        // A file that goes away counts as a change once, so refresh applies an empty text and the
        // faults end; later looks at the missing file return false.
        const bool was = present;
        present = false;
        return was;
    }
    // Not the change time: a rename over the file swaps the name before it stamps the moved
    // file's change time, so a look in between would take one new file for two changes.
    if (present && st.st_ino == inode && st.st_size == size && sameTime(st.st_mtim, modified)) {
        return false;
    }
    present = true;
    inode = st.st_ino;
    size = st.st_size;
    modified = st.st_mtim;
    return true;
}

void Control::refresh(Drive& drive, const Log& log) {
    if (path.empty() || !changed()) return;
    // changed() has noted the stat data before this read, so a write that lands in between still
    // differs at the next refresh and is read then.
    apply(present ? readWhole(path) : std::string(), drive, log);
}

void Control::apply(const std::string& text, Drive& drive, const Log& log) {
    openError = 0;
    notCdrom = false;
    kernelPollMs = defaultKernelPollMs;
    // Each readerror line appends a range, so without this the ranges of earlier readings would
    // pile up.
    drive.readErrors.clear();
    drive.codeDelayMs = 0;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) applyLine(line, drive, log);
}

void Control::applyLine(const std::string& line, Drive& drive, const Log& log) {
    std::istringstream words(line);
    std::string verb;
    std::string arg;
    std::string textPath;  // a disc line's text file
    words >> verb >> arg >> textPath;
    if (verb.empty() || verb[0] == '#') return;

    std::pair<int32_t, int32_t> range;
    int32_t frames = 0;
    // The arguments are parsed inside the conditions, so a known verb with a bad argument falls
    // through to the last branch and is logged like an unknown one.
    if (verb == "tray" && (arg == "open" || arg == "closed")) {
        drive.moveTray(arg == "open");
    } else if (verb == "disc" && arg == "none") {
        drive.changeDisc(std::nullopt);
    } else if (verb == "disc" && parseDisc(arg, textPath)) {
        // changeDisc ignores a disc with the layout it already has, so rereading an unchanged disc
        // line neither stops play nor reports new media.
        drive.changeDisc(parseDisc(arg, textPath));
    } else if (verb == "button" && arg == "eject") {
        log.line(drive.pressEject() ? "BUTTON eject" : "BUTTON eject -> door held");
    } else if (verb == "skip" && parseFrames(arg, frames)) {
        // The jump is relative, so a skip line left in the file jumps again at each rereading.
        drive.skip(frames);
    } else if (verb == "readerror" && parseRange(arg, range)) {
        drive.readErrors.push_back(range);
    } else if (verb == "openerror" && errnoNamed(arg) != 0) {
        openError = errnoNamed(arg);
    } else if (verb == "notcdrom" && arg.empty()) {
        notCdrom = true;
    } else if (verb == "codedelay" && parsePositive(arg, drive.codeDelayMs)) {
    } else if (verb == "kernelpoll" && (arg == "off" || parsePositive(arg, kernelPollMs))) {
        // parsePositive refuses 0, so "off" is the one way to turn polling off; "kernelpoll 0"
        // ends up in the log.
        if (arg == "off") kernelPollMs = 0;
    } else {
        log.line("CONTROL? " + line);
    }
}

}  // namespace cdrom_double
