// The moments' words: status, event delay, step delay (-1: none), the play's anchor frame
// (-1: not playing), its age in milliseconds and its end frame, and 1 for a steady drive
// plus twice the count of media changes.
#include "platform/drive_protocol/drive_moments.h"

#include <algorithm>

namespace tondel::platform {
namespace {

// 0 is a real delay and a real frame, so absence needs a negative word.
constexpr std::int64_t kNone = -1;
// Longer than any play: a delay or an age beyond it is no value the drive meant.
constexpr std::int64_t kLongestMs = std::int64_t{24} * 3600 * 1000;
constexpr std::int64_t kMaxFrames = std::int64_t{1} << 32;

// An overdue delay is raised to 0, because -1 millisecond would otherwise be read back as none.
std::int64_t delayWord(const std::optional<std::int64_t>& ms) {
    return ms ? std::max<std::int64_t>(*ms, 0) : kNone;
}

bool inRange(std::int64_t value, std::int64_t low, std::int64_t high) {
    return value >= low && value <= high;
}

// A delay word; nullopt inside for none, nullopt outside for a word that is no delay.
std::optional<std::optional<std::int64_t>> delayOf(std::int64_t word) {
    if (word == kNone) return std::optional<std::int64_t>{};
    if (!inRange(word, 0, kLongestMs)) return std::nullopt;
    return std::optional<std::int64_t>{word};
}

}  // namespace

// The writer and the reader of the moments both find their place by this count, so it must match
// the values a reply carries. A kind not listed counts as having none.
std::size_t replyValueCount(MessageKind request) {
    using K = MessageKind;
    switch (request) {
        case K::DeviceStatus:
        case K::PortRead: return 1;
        case K::TrackInfo:
        case K::DiscLines:
        case K::Hello: return 2;
        case K::DiskInfo:
        case K::AudioStatus: return 3;
        case K::QChannel: return 5;
        case K::PanelStatus: return 7;
        default: return 0;
    }
}

// Kinds not listed count as changing the drive. DriveLink::request then raises its change count,
// which makes windowTitle ask for the status again.
bool changesDrive(MessageKind request) {
    using K = MessageKind;
    switch (request) {
        case K::DeviceStatus:
        case K::DiskInfo:
        case K::TrackInfo:
        case K::QChannel:
        case K::AudioStatus:
        case K::PortRead:
        case K::Hello:
        case K::DiscLines:
        case K::PlayMode:
        case K::PanelStatus: return false;
        default: return true;
    }
}

bool appendMoments(Message& reply, MessageKind request, const DriveMoments& moments) {
    const std::size_t values = kReplyHead + replyValueCount(request);
    // Refuses before touching the reply. Past this point a shorter reply, such as one with no
    // values, is padded with zeros so that the moments start at their fixed place.
    if (reply.wordCount > values || values + kMomentWords > kMaxWords) return false;
    while (reply.wordCount < values) reply.words[reply.wordCount++] = 0;
    const std::optional<PlayAnchor>& play = moments.play;
    // The anchor's time is sent as an age, with its sign turned: -40 ms travels as 40. Steady with
    // 3 media changes makes the last word 1 + 2 * 3 = 7.
    for (const std::int64_t word :
         {std::int64_t{moments.status}, delayWord(moments.eventMs), delayWord(moments.stepMs),
          play ? play->frame : kNone, play ? -play->ms : 0, play ? play->endFrame : 0,
          std::int64_t{moments.steady} + 2 * static_cast<std::int64_t>(moments.mediaChanges)}) {
        reply.words[reply.wordCount++] = word;
    }
    return true;
}

std::optional<DriveMoments> readMoments(const Message& reply, MessageKind request) {
    const std::size_t at = kReplyHead + replyValueCount(request);
    const std::size_t count = reply.wordCount > at ? reply.wordCount - at : 0;
    // The count must fit exactly, as there is no other mark that moments follow. The older form
    // lacks the last word.
    if (count != kMomentWords && count != kOlderMomentWords) return std::nullopt;
    const std::int64_t* words = reply.words.data() + at;
    const auto event = delayOf(words[1]);
    const auto step = delayOf(words[2]);
    const bool older = count == kOlderMomentWords;
    // This tests the outer optionals: a delay of none passes, a malformed one rejects all the
    // moments.
    if (!inRange(words[0], 0, UINT32_MAX) || !event || !step) return std::nullopt;
    if (!older && words[6] < 0) return std::nullopt;
    DriveMoments moments;
    // The lowest bit is the steady flag and the rest the count, so 7 gives steady and 3. The older
    // form reads as not steady.
    moments.steady = !older && (words[6] & 1) == 1;
    if (!older) moments.mediaChanges = static_cast<std::uint64_t>(words[6] >> 1);
    moments.playing = reply.words[1] != 0;
    moments.status = static_cast<std::uint32_t>(words[0]);
    moments.eventMs = *event;
    moments.stepMs = *step;
    // Without a play the age and end words carry nothing and go unchecked.
    if (words[3] == kNone) return moments;
    // The end may equal the anchor frame but not come before it.
    if (!inRange(words[3], 0, kMaxFrames) || !inRange(words[4], 0, kLongestMs) ||
        !inRange(words[5], words[3], kMaxFrames)) {
        return std::nullopt;
    }
    moments.play = PlayAnchor{words[3], -words[4], words[5]};
    return moments;
}

}  // namespace tondel::platform
