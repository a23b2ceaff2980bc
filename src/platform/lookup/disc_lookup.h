// The drive's title look-up: a disc put in is looked for in the title cache, then (when the
// user has chosen a service) asked of MusicBrainz or gnudb on a thread of its own, the
// answer kept in the cache. The drive's loop sleeps on descriptor() and takes the answer
// when it turns readable; the play never waits for a look-up.
#pragma once

#include "platform/internal.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/cdrom/disc/disc.h"
#include "platform/cdrom/disc/disc_ids.h"
#include "platform/lookup/disc_titles.h"
#include "platform/lookup/http_get.h"

namespace tondel::platform {

enum class LookupService { Off, MusicBrainz, Gnudb };

// "musicbrainz", "gnudb" or "off"; nullopt for another word.
std::optional<LookupService> lookupServiceNamed(std::string_view name);
// The service's own address: its /ws/2 base, or its CDDB-over-HTTP script.
std::string defaultLookupServer(LookupService service);

struct LookupSettings {
    LookupService service = LookupService::Off;
    std::string server;       // the service's address; empty: its own
    std::string cacheFolder;  // the title cache (title_cache.h)
    std::string userAgent = "Tondel";
    std::int64_t timeoutMs = 5000;  // for the whole look-up of a disc
    std::int64_t spacingMs = 1000;  // at least this long between two requests to the server
};

struct LookupResult {
    std::uint64_t request = 0;  // as request() numbered it
    DiscIds ids;
    std::optional<CachedTitles> titles;
    bool fromCache = false;
    std::string note;  // one line, when the look-up failed (or its titles could not be kept)
};

class DiscLookup {
  public:
    explicit DiscLookup(LookupSettings settings);
    ~DiscLookup();  // abandons a look-up under way
    DiscLookup(const DiscLookup&) = delete;
    DiscLookup& operator=(const DiscLookup&) = delete;

    // Looks the disc up in place of any look-up still waiting; the result carries the
    // number returned. A disc without IDs is answered at once, with the note why.
    std::uint64_t request(const Disc& disc);
    // Readable while a result waits to be taken.
    int descriptor() const { return ready_; }
    // The latest result, once; nullopt when none has come since.
    std::optional<LookupResult> take();

  private:
    struct Job {
        std::uint64_t request = 0;
        DiscIds ids;
        Disc disc;
    };
    void work();
    LookupResult lookUp(const Job& job);
    LookupResult askMusicBrainz(const Job& job, LookupResult result);
    LookupResult askGnudb(const Job& job, LookupResult result);
    HttpAnswer fetch(const std::string& url, std::int64_t deadlineMs);
    void post(LookupResult result);

    LookupSettings settings_;
    int ready_ = -1;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Job> job_;
    std::optional<LookupResult> result_;
    std::uint64_t requests_ = 0;
    std::optional<std::int64_t> lastAskedMs_;  // the thread's own
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace tondel::platform
