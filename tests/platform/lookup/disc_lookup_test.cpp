// The drive's look-up service against a small HTTP server of the test's own: a disc looked
// up once is kept and then found offline; a slow server is given up on after the limit;
// gnudb's two requests are spaced; the look-up off asks nobody; a disc replaced while its
// look-up runs gets no answer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/cdrom/virtual/builtin_discs.h"
#include "platform/lookup/disc_lookup.h"
#include "platform/lookup/http_get.h"
#include "platform/lookup/title_cache.h"

namespace tondel::platform {
namespace {

namespace fs = std::filesystem;

// The steady clock is used because the tests compare differences, which a change of the wall clock
// would upset.
std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// One request as the server saw it, stamped once its headers had arrived.
struct Asked {
    std::int64_t atMs = 0;
    std::string target;  // the request line's path and query
    std::string userAgent;
};

struct Reply {
    int status = 200;
    std::string body;
    // How long the server holds the reply back after recording the request; the tests use it to
    // run into the client's time limit.
    int delayMs = 0;
};

// One connection at a time, answered by `answer` from the request's target.
class LocalHttp {
  public:
    // The port is left at 0, so the kernel picks a free one and getsockname reads it back for
    // url(). The thread starts last, when the listener is already open and the port known.
    explicit LocalHttp(std::function<Reply(const std::string&)> answer)
        : answer_(std::move(answer)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size);
        ::listen(listener_, 8);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    // The order matters: stop_ ends a delay in progress, shutdown wakes a blocked accept4, and the
    // join waits for serve() to return. Only then is the listener closed, so its number can't be
    // reused while the thread might still pass it to accept4.
    ~LocalHttp() {
        stop_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    std::vector<Asked> asked() {
        // Returns a copy under the lock, as the server thread may be adding to the list at the
        // same time.
        const std::lock_guard lock(mutex_);
        return asked_;
    }

  private:
    void serve() {
        while (!stop_) {
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            // This is the normal way out once the destructor has shut the listener down.
            if (fd < 0) return;
            std::string request;
            char buffer[4096];
            // A GET has no body, so the blank line after the headers ends the request. It may
            // arrive in several pieces, hence the search in the text gathered so far.
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
                if (got <= 0) break;
                request.append(buffer, static_cast<std::size_t>(got));
            }
            Asked asked{nowMs(), "", ""};
            const std::size_t space = request.find(' ');
            // Takes what lies between the first two spaces. In "GET /ws/2 HTTP/1.1" they are at 3
            // and 9, so 9 - 3 - 1 = 5 characters are copied from position 4.
            asked.target = request.substr(space + 1, request.find(' ', space + 1) - space - 1);
            const std::size_t agent = request.find("User-Agent: ");
            if (agent != std::string::npos) {
                // 12 is the length of "User-Agent: ", skipped at the front and taken off the
                // length.
                asked.userAgent =
                    request.substr(agent + 12, request.find("\r\n", agent) - agent - 12);
            }
            {
                // The request is recorded before the reply is made or delayed, so one the client
                // gives up on is still counted.
                const std::lock_guard lock(mutex_);
                asked_.push_back(asked);
            }
            const Reply reply = answer_(asked.target);
            // Sleeping in 10 ms steps lets the destructor cut a long delay short; one 5000 ms
            // sleep would hold up the join for its full length.
            for (int waited = 0; waited < reply.delayMs && !stop_; waited += 10) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            const std::string head = "HTTP/1.1 " + std::to_string(reply.status) +
                                     " X\r\nContent-Length: " + std::to_string(reply.body.size()) +
                                     "\r\nConnection: close\r\n\r\n";
            const std::string whole = head + reply.body;
            // A client that has timed out may already have closed the connection. MSG_NOSIGNAL
            // turns that into an ignored error instead of a SIGPIPE, which would end the test
            // program.
            static_cast<void>(::send(fd, whole.data(), whole.size(), MSG_NOSIGNAL));
            ::close(fd);
        }
    }

    // Runs on the server thread, so whatever it shares with the test body needs its own
    // synchronisation.
    std::function<Reply(const std::string&)> answer_;
    int listener_ = -1;
    int port_ = 0;
    // Atomic because the destructor's thread sets it while serve() reads it.
    std::atomic<bool> stop_{false};
    // Guards asked_, which serve() appends to and asked() copies.
    std::mutex mutex_;
    std::vector<Asked> asked_;
    std::thread thread_;
};

// A release with one medium that holds the given disc ID, so the answer matches whichever disc the
// test asks about.
std::string musicBrainzBody(const std::string& id) {
    return R"({"releases": [{"title": "Album", "artist-credit": [{"name": "Band"}], "media": [
        {"discs": [{"id": ")" +
           id + R"("}], "tracks": [{"title": "One"}, {"title": "Two"}, {"title": "Three"}]}]}]})";
}

// The result, waited for on the descriptor as the drive's loop does; nullopt after `ms`.
std::optional<LookupResult> awaitResult(DiscLookup& lookup, int ms) {
    pollfd ready{lookup.descriptor(), POLLIN, 0};
    // poll gives 0 when the time runs out and -1 on an error; both mean no result here.
    if (::poll(&ready, 1, ms) != 1) return std::nullopt;
    return lookup.take();
}

class Lookup : public ::testing::Test {
  protected:
    // A skip in SetUp keeps the test body from running, so the tests can rely on ids_ being
    // filled.
    void SetUp() override {
        if (!httpBuiltIn() || !discIds(disc_)) GTEST_SKIP() << "built without libcurl or libdiscid";
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
        char name[] = "/tmp/tondel-lookup-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        home_ = name;
        ids_ = *discIds(disc_);
    }
    void TearDown() override {
        // TearDown also runs after a skipped SetUp, when home_ is still empty and there is nothing
        // to remove.
        if (!home_.empty()) fs::remove_all(home_);
    }
    LookupSettings settings(LookupService service, std::string server) const {
        LookupSettings settings;
        settings.service = service;
        settings.server = std::move(server);
        // The cache lives under the test's temporary home, so each test starts with an empty one.
        settings.cacheFolder = titleCacheFolder(home_.c_str(), nullptr);
        // gnudb's requests carry the same name and version in their hello field, as Tondel+9.9.
        settings.userAgent = "Tondel/9.9 ( test )";
        settings.timeoutMs = 2000;
        settings.spacingMs = 300;
        return settings;
    }

    // Three tracks starting at frames 150, 1650 and 3150 and 62 seconds long, as the gnudb query
    // below spells out.
    Disc disc_ = *builtInDisc("short");
    DiscIds ids_;
    std::string home_;
};

TEST_F(Lookup, ADiscLookedUpOnceIsKeptAndThenFoundWithTheServerGone) {
    {
        LocalHttp server([this](const std::string&) {
            return Reply{200, musicBrainzBody(ids_.musicBrainz)};
        });
        // The server address ends in a slash here and not in the other tests; the target expected
        // below has no doubled slash, so both forms must work.
        DiscLookup lookup(settings(LookupService::MusicBrainz, server.url("/ws/2/")));
        const std::uint64_t request = lookup.request(disc_);
        const std::optional<LookupResult> result = awaitResult(lookup, 3000);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->request, request);
        ASSERT_TRUE(result->titles) << result->note;
        EXPECT_FALSE(result->fromCache);
        EXPECT_EQ(result->note, "");
        EXPECT_EQ(result->titles->title, "Album");
        EXPECT_EQ(result->titles->tracks.at(2).title, "Three");
        const std::vector<Asked> asked = server.asked();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].target,
                  "/ws/2/discid/" + ids_.musicBrainz + "?inc=recordings+artist-credits&fmt=json");
        EXPECT_EQ(asked[0].userAgent, "Tondel/9.9 ( test )");
    }
    // The server is gone (nothing listens at its port now); the cache answers at once.
    DiscLookup offline(settings(LookupService::MusicBrainz, "http://127.0.0.1:9/ws/2"));
    // A second look-up object shares only the cache folder with the first, so the titles it finds
    // must have been written to disk.
    offline.request(disc_);
    const std::optional<LookupResult> again = awaitResult(offline, 1000);
    ASSERT_TRUE(again);
    ASSERT_TRUE(again->titles);
    EXPECT_TRUE(again->fromCache);
    EXPECT_EQ(again->note, "");  // nobody was asked
    EXPECT_EQ(again->titles->performer, "Band");
}

TEST_F(Lookup, ASlowServerIsGivenUpOnAtTheLimitAndAFailureSaysWhy) {
    LocalHttp slow([](const std::string&) { return Reply{200, "{}", 5000}; });
    LookupSettings slowSettings = settings(LookupService::MusicBrainz, slow.url("/ws/2"));
    // 300 ms against a 5000 ms delay: the limit ends the wait, and the note gives it in seconds as
    // 0.3 s.
    slowSettings.timeoutMs = 300;
    DiscLookup lookup(slowSettings);
    const std::int64_t start = nowMs();
    lookup.request(disc_);
    const std::optional<LookupResult> result = awaitResult(lookup, 3000);
    ASSERT_TRUE(result);
    // The bound leaves room for a busy machine but lies far below the server's 5 s delay.
    EXPECT_LT(nowMs() - start, 1500);
    EXPECT_FALSE(result->titles);
    EXPECT_EQ(result->note, "MusicBrainz: no answer within 0.3 s");
    // A failed look-up leaves no trace in the cache, not even its folder, so the next request asks
    // the server again.
    EXPECT_FALSE(fs::exists(slowSettings.cacheFolder));

    // The HTTP status is judged before the body: the 404 case gives the look-up's own wording, not
    // the "Not Found" from its JSON.
    const struct {
        Reply reply;
        std::string note;
    } cases[] = {
        {{503, "slow down"}, "MusicBrainz is busy (HTTP 503)"},
        {{404, R"({"error": "Not Found"})"}, "MusicBrainz knows no such disc"},
        {{500, ""}, "MusicBrainz answered HTTP 500"},
        {{200, "<html>"}, "MusicBrainz sent no JSON answer"},
    };
    for (const auto& [reply, note] : cases) {
        // The handler keeps a reference to the table's row, which outlives the server of this
        // round.
        LocalHttp server([&reply](const std::string&) { return reply; });
        DiscLookup failing(settings(LookupService::MusicBrainz, server.url("/ws/2")));
        failing.request(disc_);
        const std::optional<LookupResult> failed = awaitResult(failing, 3000);
        ASSERT_TRUE(failed) << note;
        EXPECT_FALSE(failed->titles) << note;
        EXPECT_EQ(failed->note, note);
    }
}

TEST_F(Lookup, GnudbIsQueriedThenReadWithTheRequestsSpaced) {
    LocalHttp server([](const std::string& target) {
        // The first request gets a match whose genre and ID make up the second, a read; any target
        // that isn't a query gets the entry.
        if (target.find("cmd=cddb+query+") != std::string::npos)
            return Reply{200, "200 rock 0c003c03 Band / Album\r\n"};
        return Reply{200, "210 rock 0c003c03\r\nDTITLE=Band / Album\r\nTTITLE0=One\r\n.\r\n"};
    });
    DiscLookup lookup(settings(LookupService::Gnudb, server.url("/cddb.cgi")));
    lookup.request(disc_);
    const std::optional<LookupResult> result = awaitResult(lookup, 3000);
    ASSERT_TRUE(result);
    ASSERT_TRUE(result->titles) << result->note;
    EXPECT_EQ(result->titles->tracks.at(0).title, "One");
    const std::vector<Asked> asked = server.asked();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].target,
              "/cddb.cgi?cmd=cddb+query+" + ids_.freedb +
                  "+3+150+1650+3150+62&hello=anonymous+localhost+Tondel+9.9&proto=6");
    EXPECT_EQ(asked[1].target,
              "/cddb.cgi?cmd=cddb+read+rock+0c003c03&hello=anonymous+localhost+Tondel+9.9&proto=6");
    // The spacing is set to 300 ms; 10 ms of slack covers the difference between sending and the
    // time stamped on arrival.
    EXPECT_GE(asked[1].atMs - asked[0].atMs, 290);
    EXPECT_TRUE(fs::exists(titleCacheFolder(home_.c_str(), nullptr) + "/" + ids_.freedb + ".cue"));
}

TEST_F(Lookup, OffAsksNobodyButReadsTheCache) {
    // A 500 would show up in the note if the server were asked, and the request would be listed in
    // asked().
    LocalHttp server([](const std::string&) { return Reply{500, ""}; });
    {
        DiscLookup lookup(settings(LookupService::Off, server.url("/ws/2")));
        lookup.request(disc_);
        const std::optional<LookupResult> result = awaitResult(lookup, 1000);
        ASSERT_TRUE(result);
        EXPECT_FALSE(result->titles);
        EXPECT_EQ(result->note, "");
    }
    const std::string folder = titleCacheFolder(home_.c_str(), nullptr);
    fs::create_directories(folder);
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the look-up reads it.
    std::ofstream(folder + "/" + ids_.freedb + ".cue")
        << "TITLE \"Mine\"\nFILE x BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n";
    DiscLookup lookup(settings(LookupService::Off, server.url("/ws/2")));
    lookup.request(disc_);
    const std::optional<LookupResult> result = awaitResult(lookup, 1000);
    ASSERT_TRUE(result);
    ASSERT_TRUE(result->titles);
    EXPECT_EQ(result->titles->title, "Mine");
    // Covers both look-ups, the one with an empty cache and the one that found the file.
    EXPECT_TRUE(server.asked().empty());
}

TEST_F(Lookup, ADiscReplacedWhileLookedUpGetsNoAnswerAndTheNextOneDoes) {
    // Counted on the server thread, so that only the first request gets the slow, useless reply.
    std::atomic<int> count{0};
    LocalHttp server([this, &count](const std::string&) {
        return ++count == 1 ? Reply{200, "{}", 600} : Reply{200, musicBrainzBody(ids_.musicBrainz)};
    });
    DiscLookup lookup(settings(LookupService::MusicBrainz, server.url("/ws/2")));
    lookup.request(disc_);
    // 100 ms is enough for the first request to reach the server and well within its 600 ms delay,
    // so the second request replaces one that is under way.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the first is asked
    const std::uint64_t second = lookup.request(disc_);
    const std::optional<LookupResult> result = awaitResult(lookup, 3000);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->request, second);
    ASSERT_TRUE(result->titles) << result->note;
    // Waits a little longer to show that no late result for the first request follows.
    EXPECT_FALSE(awaitResult(lookup, 200));
    // A disc without IDs (a data disc) is answered at once.
    const std::uint64_t data = lookup.request(*builtInDisc("data"));
    const std::optional<LookupResult> none = awaitResult(lookup, 1000);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->request, data);
    EXPECT_EQ(none->note, "the disc has no disc ID");
}

TEST_F(Lookup, StoppingAbandonsARequestUnderWay) {
    LocalHttp slow([](const std::string&) { return Reply{200, "{}", 5000}; });
    LookupSettings slowSettings = settings(LookupService::MusicBrainz, slow.url("/ws/2"));
    slowSettings.timeoutMs = 5000;
    const std::int64_t start = nowMs();
    {
        // Only the look-up is inside the block, so its destructor is what gets timed; the slow
        // server is stopped after the check.
        DiscLookup lookup(slowSettings);
        lookup.request(disc_);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    // With 200 ms slept, the rest is the destructor. Waiting for the reply or the time limit would
    // take about 5 s, so a total under 2 s means the request was dropped.
    EXPECT_LT(nowMs() - start, 2000);
}

}  // namespace
}  // namespace tondel::platform
