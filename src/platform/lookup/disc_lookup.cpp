// The look-up thread: it waits for a disc, reads the cache, and asks the server only when
// the cache has nothing and a service is chosen. Requests to the server are spaced (both
// services ask for at most one a second) and the whole look-up of a disc has one deadline.
#include "platform/lookup/disc_lookup.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include <sys/eventfd.h>
#include <unistd.h>

#include "platform/lookup/cddb_answer.h"
#include "platform/lookup/musicbrainz_answer.h"
#include "platform/lookup/title_cache.h"

namespace tondel::platform {
namespace {

std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// "5 s", "0.2 s".
std::string seconds(std::int64_t ms) {
    if (ms % 1000 == 0) return std::to_string(ms / 1000) + " s";
    return std::to_string(ms / 1000) + "." + std::to_string(ms % 1000 / 100) + " s";
}

std::string serverOf(const LookupSettings& settings) {
    std::string server =
        settings.server.empty() ? defaultLookupServer(settings.service) : settings.server;
    while (server.ends_with('/')) server.pop_back();
    return server;
}

// What an HTTP answer that is not 200 says of the service.
std::string httpWhy(std::string_view service, const HttpAnswer& answer) {
    if (!answer.error.empty()) return std::string(service) + ": " + answer.error;
    if (answer.status == 404) return std::string(service) + " knows no such disc";
    if (answer.status == 503) return std::string(service) + " is busy (HTTP 503)";
    return std::string(service) + " answered HTTP " + std::to_string(answer.status);
}

// The result with a service's answer: its titles, or the one line why there are none.
LookupResult withAnswer(LookupResult result, LookupAnswer answer) {
    if (answer) {
        result.titles = *std::move(answer);
    } else {
        result.note = answer.error();
    }
    return result;
}

// gnudb's "hello": the protocol wants a user and a host, which need name nobody.
std::string cddbUrl(const std::string& server, const std::string& command,
                    const std::string& userAgent) {
    std::string client = userAgent.substr(0, userAgent.find(' '));
    std::replace(client.begin(), client.end(), '/', '+');
    if (client.find('+') == std::string::npos) client += "+0";
    return server + "?cmd=" + command + "&hello=anonymous+localhost+" + client + "&proto=6";
}

}  // namespace

std::optional<LookupService> lookupServiceNamed(std::string_view name) {
    if (name == "off") return LookupService::Off;
    if (name == "musicbrainz") return LookupService::MusicBrainz;
    if (name == "gnudb") return LookupService::Gnudb;
    return std::nullopt;
}

std::string defaultLookupServer(LookupService service) {
    switch (service) {
        case LookupService::MusicBrainz: return "https://musicbrainz.org/ws/2";
        case LookupService::Gnudb: return "https://gnudb.gnudb.org/~cddb/cddb.cgi";
        case LookupService::Off: break;
    }
    return "";
}

DiscLookup::DiscLookup(LookupSettings settings) : settings_(std::move(settings)) {
    ready_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    thread_ = std::thread([this] { work(); });
}

DiscLookup::~DiscLookup() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
    if (ready_ >= 0) ::close(ready_);
}

std::uint64_t DiscLookup::request(const Disc& disc) {
    const std::optional<DiscIds> ids = discIds(disc);
    std::unique_lock lock(mutex_);
    const std::uint64_t number = ++requests_;
    job_.reset();  // a disc no longer in the drive is not looked up
    if (!ids) {
        lock.unlock();
        post({number, {}, std::nullopt, false, "the disc has no disc ID"});
        return number;
    }
    job_ = Job{number, *ids, disc};
    job_->disc.audio = nullptr;  // the look-up needs the table of contents alone
    lock.unlock();
    wake_.notify_all();
    return number;
}

std::optional<LookupResult> DiscLookup::take() {
    std::uint64_t count = 0;
    if (ready_ >= 0 && ::read(ready_, &count, sizeof count) < 0) count = 0;  // none waited
    const std::lock_guard lock(mutex_);
    return std::exchange(result_, std::nullopt);
}

void DiscLookup::post(LookupResult result) {
    {
        const std::lock_guard lock(mutex_);
        result_ = std::move(result);
    }
    const std::uint64_t one = 1;
    // A counter that cannot overflow from one a disc: the write cannot fail.
    if (ready_ >= 0 && ::write(ready_, &one, sizeof one) < 0) return;
}

void DiscLookup::work() {
    for (;;) {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return stop_ || job_; });
        if (stop_) return;
        const Job job = std::move(*job_);
        job_.reset();
        lock.unlock();
        LookupResult result = lookUp(job);
        if (stop_) return;
        lock.lock();
        // A result for a disc already replaced is of no use.
        const bool current = requests_ == job.request;
        lock.unlock();
        if (current) post(std::move(result));
    }
}

LookupResult DiscLookup::lookUp(const Job& job) {
    LookupResult result{job.request, job.ids, std::nullopt, false, ""};
    result.titles = cachedTitles(job.ids, settings_.cacheFolder);
    result.fromCache = result.titles.has_value();
    if (result.titles || settings_.service == LookupService::Off) return result;
    if (const Done usable = httpUsable(); !usable) {
        result.note = usable.error();
        return result;
    }
    result = settings_.service == LookupService::MusicBrainz ? askMusicBrainz(job, result)
                                                             : askGnudb(job, result);
    if (!result.titles) return result;
    const std::string sheet = titleSheet(job.disc, job.ids, *result.titles);
    if (Done kept = storeTitles(settings_.cacheFolder, job.ids, sheet); !kept) {
        result.note = "titles not kept: " + kept.error();
    }
    return result;
}

LookupResult DiscLookup::askMusicBrainz(const Job& job, LookupResult result) {
    const std::string url = serverOf(settings_) + "/discid/" + job.ids.musicBrainz +
                            "?inc=recordings+artist-credits&fmt=json";
    const HttpAnswer answer = fetch(url, nowMs() + settings_.timeoutMs);
    if (answer.status != 200) {
        result.note = httpWhy("MusicBrainz", answer);
        return result;
    }
    // The disc's first audio track is the medium's first track.
    return withAnswer(std::move(result), parseMusicBrainzAnswer(answer.body, job.ids.musicBrainz,
                                                                job.disc.firstTrack));
}

LookupResult DiscLookup::askGnudb(const Job& job, LookupResult result) {
    const std::optional<DatabaseToc> toc = freedbToc(job.disc);
    const std::string command = toc ? cddbQueryCommand(*toc, job.ids.freedb) : "";
    const std::int64_t deadline = nowMs() + settings_.timeoutMs;
    const std::string server = serverOf(settings_);
    HttpAnswer answer = fetch(cddbUrl(server, command, settings_.userAgent), deadline);
    if (answer.status != 200) {
        result.note = httpWhy("gnudb", answer);
        return result;
    }
    const CddbQueryAnswer query = parseCddbQuery(answer.body);
    if (!query) {
        result.note = query.error();
        return result;
    }
    const std::string read = "cddb+read+" + query->genre + "+" + query->id;
    answer = fetch(cddbUrl(server, read, settings_.userAgent), deadline);
    if (answer.status != 200) {
        result.note = httpWhy("gnudb", answer);
        return result;
    }
    return withAnswer(std::move(result), parseCddbRead(answer.body, job.disc.firstTrack));
}

// One request, no sooner than the spacing after the last; nothing once the deadline is
// past or the look-up is stopped.
HttpAnswer DiscLookup::fetch(const std::string& url, std::int64_t deadlineMs) {
    if (lastAskedMs_) {
        std::unique_lock lock(mutex_);
        const auto until = std::chrono::steady_clock::time_point(
            std::chrono::milliseconds(*lastAskedMs_ + settings_.spacingMs));
        wake_.wait_until(lock, until, [this] { return stop_.load(); });
    }
    const std::int64_t left = deadlineMs - nowMs();
    HttpAnswer answer;
    if (stop_ || left <= 0) {
        answer.timedOut = true;
    } else {
        lastAskedMs_ = nowMs();
        answer = httpGet(url, settings_.userAgent, left, stop_);
    }
    if (answer.timedOut) answer.error = "no answer within " + seconds(settings_.timeoutMs);
    return answer;
}

}  // namespace tondel::platform
