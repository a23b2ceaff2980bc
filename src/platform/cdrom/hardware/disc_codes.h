// The disc's media catalog number and its tracks' ISRCs, read from a hardware drive's
// sub-channel once per disc. Some drives take up to a second for each, so a thread of its
// own reads them after the disc is seen, and what the player asks meanwhile never waits
// for them; a new disc drops what was being read for the one before.
#pragma once

#include "platform/internal.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/cdrom/disc/disc.h"

namespace tondel::platform {

class CdDevice;

struct DiscCodes {
    std::string catalog;
    std::vector<std::string> isrc;  // isrc[i] is that of disc.tracks[i]; empty: none
};

// The codes as a drive read them, with what cannot be right taken out: a catalog number
// not of 13 digits (or all zeros), an ISRC not of 12 letters and digits, and an ISRC that
// several tracks report (some drives repeat one track's for the others).
DiscCodes checkedCodes(DiscCodes read);

// Copies the codes into the disc record.
void applyCodes(const DiscCodes& codes, Disc& disc);

class DiscCodeReader {
  public:
    explicit DiscCodeReader(const CdDevice& device) : device_(device) {}
    ~DiscCodeReader();
    DiscCodeReader(const DiscCodeReader&) = delete;
    DiscCodeReader& operator=(const DiscCodeReader&) = delete;

    // Reads the codes of `disc`, just seen in the drive; nullopt: no disc (any reading stops).
    void start(const std::optional<Disc>& disc);
    // The codes of the disc last started, once, when they have been read.
    std::optional<DiscCodes> take();

  private:
    struct Job {
        std::uint64_t number = 0;
        std::vector<int> audioTracks;  // track numbers; data tracks carry no ISRC
        int firstTrack = 1;
        std::size_t trackCount = 0;
    };
    void run();
    std::optional<DiscCodes> readFor(const Job& job);
    bool current(std::uint64_t number);

    const CdDevice& device_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Job> job_;  // waiting for the thread
    // Numbers the jobs (a stop too), so that codes read for a disc since gone are dropped.
    std::uint64_t jobs_ = 0;
    std::optional<DiscCodes> done_;
    std::uint64_t doneJob_ = 0;
    bool stopping_ = false;
    std::thread thread_;  // started with the first disc
};

}  // namespace tondel::platform
