// The codes' reading thread: it waits for a disc, reads the catalog number and then each
// audio track's ISRC, and looks between two reads whether the disc is still the one asked.
#include "platform/cdrom/hardware/disc_codes.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "platform/cdrom/hardware/cd_device.h"

namespace tondel::platform {
namespace {

bool validCatalog(std::string_view code) {
    // The cast matters because std::isdigit is undefined for a negative char, which a garbled byte
    // can be.
    const auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    return code.size() == 13 && std::ranges::all_of(code, digit) && code != "0000000000000";
}

bool validIsrc(std::string_view code) {
    const auto fits = [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return std::isupper(byte) != 0 || std::isdigit(byte) != 0;
    };
    return code.size() == 12 && std::ranges::all_of(code, fits);
}

}  // namespace

// Two passes are needed: the first drops malformed ISRCs and counts the rest, the second clears
// every copy of a repeated one, the first copy included. Valid codes A, A, B come out as empty,
// empty, B. Slots are emptied, never erased, so index i still means track i.
DiscCodes checkedCodes(DiscCodes read) {
    if (!validCatalog(read.catalog)) read.catalog.clear();
    std::map<std::string, int> seen;
    for (std::string& isrc : read.isrc) {
        if (!validIsrc(isrc)) isrc.clear();
        if (!isrc.empty()) ++seen[isrc];
    }
    for (std::string& isrc : read.isrc) {
        if (!isrc.empty() && seen[isrc] > 1) isrc.clear();
    }
    return read;
}

void applyCodes(const DiscCodes& codes, Disc& disc) {
    disc.catalog = codes.catalog;
    for (std::size_t i = 0; i < disc.tracks.size() && i < codes.isrc.size(); ++i) {
        disc.tracks[i].isrc = codes.isrc[i];
    }
}

#ifdef TONDEL_HAVE_CDIO

// The lock is released before the join because run() needs it to see the stop. A device read
// already under way is waited for.
DiscCodeReader::~DiscCodeReader() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        ++jobs_;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
}

void DiscCodeReader::start(const std::optional<Disc>& disc) {
    const std::lock_guard lock(mutex_);
    ++jobs_;
    done_.reset();
    job_.reset();
    if (!disc) return;
    Job job{jobs_, {}, disc->firstTrack, disc->tracks.size()};
    for (std::size_t i = 0; i < disc->tracks.size(); ++i) {
        // With firstTrack 1 and a data track in the middle of three, this lists 1 and 3.
        if (!disc->tracks[i].data)
            job.audioTracks.push_back(disc->firstTrack + static_cast<int>(i));
    }
    job_ = std::move(job);
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    wake_.notify_one();
}

std::optional<DiscCodes> DiscCodeReader::take() {
    const std::lock_guard lock(mutex_);
    if (!done_ || doneJob_ != jobs_) return std::nullopt;
    std::optional<DiscCodes> codes = std::move(done_);
    done_.reset();
    return codes;
}

bool DiscCodeReader::current(std::uint64_t number) {
    const std::lock_guard lock(mutex_);
    return !stopping_ && number == jobs_;
}

std::optional<DiscCodes> DiscCodeReader::readFor(const Job& job) {
    DiscCodes codes;
    codes.isrc.resize(job.trackCount);
    codes.catalog = device_.readCatalog();
    for (const int track : job.audioTracks) {
        // A read cannot be interrupted, so a replaced job ends only after the one in progress.
        if (!current(job.number)) return std::nullopt;
        codes.isrc[static_cast<std::size_t>(track - job.firstTrack)] = device_.readIsrc(track);
    }
    return checkedCodes(std::move(codes));
}

void DiscCodeReader::run() {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stopping_ || job_.has_value(); });
        if (stopping_) return;
        // Emptying job_ under the lock lets start() queue a newer disc during the reading; only
        // the latest waits.
        const Job job = std::move(*job_);
        job_.reset();
        // Unlocked while the device reads, so that start() and take() do not block on it.
        lock.unlock();
        std::optional<DiscCodes> codes = readFor(job);
        lock.lock();
        // The job may have been replaced after the last check in readFor(), so its number is
        // compared again under the lock.
        if (codes && job.number == jobs_) {
            done_ = std::move(codes);
            doneJob_ = job.number;
        }
    }
}

#endif

}  // namespace tondel::platform
