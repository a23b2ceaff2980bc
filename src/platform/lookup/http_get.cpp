// libcurl's easy interface, one handle per request: the look-ups are rare (one a disc), so
// nothing is kept between them. Signals are left alone (CURLOPT_NOSIGNAL), as the drive's
// loop owns them.
#include "platform/lookup/http_get.h"

#ifdef TONDEL_HAVE_CURL
#include <memory>

#include "platform/lookup/curl_library.h"
#endif

namespace tondel::platform {

#ifdef TONDEL_HAVE_CURL
namespace {

// Runs one HTTP GET per call: httpGet makes a handle, configure ties it to a Transfer on the
// stack, and libcurl calls back into takeBody and keepGoing while curl_easy_perform blocks. The
// callbacks share state with httpGet through that Transfer alone: the body gathered so far, the
// mark for too large an answer and the caller's stop flag. httpGet asks httpUsable before it calls
// through the function table. A build without TONDEL_HAVE_CURL gets the same functions, which
// answer with an error.
const CurlLibrary& curl() {
    return loadedLibrary<CurlLibrary>(kCurlSoname);
}

struct Transfer {
    std::string body;
    bool tooLarge = false;
    const std::atomic<bool>* stop = nullptr;
};

// libcurl hands over the body piece by piece and fails the transfer when the return is not the
// byte count. The limit is tested before the append, so the body stays within it: with 4,194,000
// of the 4,194,304 bytes held, a piece of 304 is taken and one of 305 refused.
std::size_t takeBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    if (transfer.body.size() + bytes > kLargestHttpBody) {
        transfer.tooLarge = true;
        return 0;  // ends the transfer
    }
    transfer.body.append(data, bytes);
    return bytes;
}

int keepGoing(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(user)->stop->load() ? 1 : 0;
}

struct CurlFree {
    void operator()(CURL* handle) const { curl().curl_easy_cleanup(handle); }
};

void configure(CURL* handle, const std::string& url, const std::string& userAgent,
               std::int64_t timeoutMs, Transfer& transfer) {
    curl().curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl().curl_easy_setopt(handle, CURLOPT_USERAGENT, userAgent.c_str());
    curl().curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    // libcurl reads a timeout of 0 as no limit, so the caller must pass a positive time, as
    // DiscLookup::fetch does.
    curl().curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutMs));
    curl().curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeoutMs));
    curl().curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl().curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 3L);
    curl().curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl().curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl().curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, takeBody);
    curl().curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    // libcurl calls keepGoing only with NOPROGRESS at 0; otherwise a set stop flag would not end a
    // running transfer.
    curl().curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl().curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, keepGoing);
    curl().curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
}

}  // namespace

bool httpBuiltIn() {
    return true;
}

Done httpUsable() {
    return curl().opened("the libcurl library");
}

HttpAnswer httpGet(const std::string& url, const std::string& userAgent, std::int64_t timeoutMs,
                   const std::atomic<bool>& stop) {
    HttpAnswer answer;
    if (const Done usable = httpUsable(); !usable) {
        answer.error = usable.error();
        return answer;
    }
    // Initialised once, even when several threads arrive together; a failure is remembered too, so
    // later calls also end in the error below.
    static const bool ready = curl().curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    const std::unique_ptr<CURL, CurlFree> handle(ready ? curl().curl_easy_init() : nullptr);
    if (!handle) {
        answer.error = "libcurl would not start";
        return answer;
    }
    Transfer transfer;
    transfer.stop = &stop;
    configure(handle.get(), url, userAgent, timeoutMs, transfer);
    const CURLcode result = curl().curl_easy_perform(handle.get());
    if (result == CURLE_OPERATION_TIMEDOUT) {
        answer.error = "no answer in time";
        answer.timedOut = true;
    } else if (transfer.tooLarge) {
        // Tested before the general case, where takeBody's refusal would show up as a mere write
        // error.
        answer.error = "the answer is too large";
    } else if (result != CURLE_OK) {
        answer.error = curl().curl_easy_strerror(result);
    } else {
        curl().curl_easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &answer.status);
        answer.body = std::move(transfer.body);
    }
    return answer;
}

#else

bool httpBuiltIn() {
    return false;
}

Done httpUsable() {
    return Failure{"not built in (this build has no libcurl)"};
}

HttpAnswer httpGet(const std::string&, const std::string&, std::int64_t, const std::atomic<bool>&) {
    return {0, "", httpUsable().error(), false};
}

#endif

}  // namespace tondel::platform
