// Fuzz target: any datagram as the drive process receives it from a client. A datagram
// that decodes must encode back to the same bytes, and is then answered by a drive, which
// must reply with a well-formed message whatever the words say.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/cdrom/virtual/builtin_discs.h"
#include "platform/drive/drive_requests.h"
#include "platform/drive_protocol/message.h"

using namespace tondel::platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const auto message = decodeMessage(bytes);
    if (!message) return 0;
    const std::vector<std::uint8_t> again = encodeMessage(*message);
    if (again.size() != size || !std::equal(again.begin(), again.end(), data)) std::abort();

    static std::int64_t nowMs = 0;
    nowMs += 700;  // far enough for a spin-up to end now and then
    DriveHolding holding([] { return nowMs; }, builtInDisc("demo"));
    const Answer answer = answerRequest(holding, *message);
    if (answer.reply.kind != MessageKind::Reply || encodeMessage(answer.reply).empty()) {
        std::abort();
    }
    return 0;
}
