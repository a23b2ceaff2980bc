/*
 * Keeps libcdio's warnings and worse in a short in-memory list instead of letting them reach the
 * terminal. Once the handler is installed, each message passes through a level filter, gets its
 * level as a prefix and joins the list, which the query functions copy from. One mutex guards the
 * list, so messages may arrive on one thread while another asks for them.
 */
#include "platform/cdrom/cdio_log.h"

#include <cstddef>
#include <deque>
#include <mutex>

#ifdef TONDEL_HAVE_CDIO
#include <cdio/logging.h>
#endif

namespace tondel::platform {
namespace {

constexpr std::size_t kKept = 32;

struct CdioLog {
    std::mutex mutex;
    std::deque<std::string> messages;
};

CdioLog& cdioLog() {
    // Built on the first call, so a message can be kept whatever the order in which other static
    // objects are set up.
    static CdioLog log;
    return log;
}

[[maybe_unused]] void keep(std::string message) {
    CdioLog& log = cdioLog();
    const std::lock_guard<std::mutex> lock(log.mutex);
    // Dropping the oldest before adding keeps the list at 32 or fewer: the 33rd message pushes out
    // the first.
    if (log.messages.size() == kKept) log.messages.pop_front();
    log.messages.push_back(std::move(message));
}

#ifdef TONDEL_HAVE_CDIO
const char* levelName(cdio_log_level_t level) {
    switch (level) {
        case CDIO_LOG_DEBUG: return "debug";
        case CDIO_LOG_INFO: return "info";
        case CDIO_LOG_WARN: return "warning";
        case CDIO_LOG_ERROR: return "error";
        case CDIO_LOG_ASSERT: return "assertion";
    }
    return "message";
}

void handleCdioMessage(cdio_log_level_t level, const char message[]) {
    // Debug and info messages are libcdio talking to itself; they are not kept.
    if (level < CDIO_LOG_WARN || message == nullptr) return;
    keep(std::string(levelName(level)) + ": " + message);
}
#endif

}  // namespace

void captureCdioLog() {
#ifdef TONDEL_HAVE_CDIO
    static std::once_flag installed;
    std::call_once(installed, [] { cdio_log_set_handler(handleCdioMessage); });
#endif
}

std::vector<std::string> cdioLogMessages() {
    CdioLog& log = cdioLog();
    const std::lock_guard<std::mutex> lock(log.mutex);
    // The copy is made while the lock is held, so the caller's list is unaffected by later
    // messages.
    return {log.messages.begin(), log.messages.end()};
}

std::string lastCdioLogMessage() {
    CdioLog& log = cdioLog();
    const std::lock_guard<std::mutex> lock(log.mutex);
    // The empty case is tested first because back() on an empty deque is undefined.
    return log.messages.empty() ? std::string() : log.messages.back();
}

void clearCdioLog() {
    CdioLog& log = cdioLog();
    const std::lock_guard<std::mutex> lock(log.mutex);
    log.messages.clear();
}

}  // namespace tondel::platform
