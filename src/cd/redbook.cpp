// Red Book time arithmetic on packed addresses (frame in the low byte, then second, then
// minute; 75 frames to the second), the HSG sector number of an address and the frame
// count of a span.
#include <cstdint>

#include "cd/cd.h"
#include "platform/trace.h"

namespace tondel {
namespace {

constexpr int kFramesPerSecond = 75;
constexpr int kSecondsPerMinute = 60;
constexpr long kHsgOrigin = 150;  // HSG sector 0 is 0:02:00

// The three fields of a time; a borrow can take seconds and frames past their ranges.
struct Fields {
    int minutes;
    int seconds;
    int frames;
};

Fields unpack(RedBookAddress b) {
    return Fields{static_cast<int>((b >> 16) & 0xFF), static_cast<int>((b >> 8) & 0xFF),
                  static_cast<int>(b & 0xFF)};
}

// b with the borrows that subtracting a time of `seconds` and `frames` needs; the minute
// wraps modulo 256 as on the drive's bytes.
Fields borrow(RedBookAddress b, int seconds, int frames) {
    Fields r = unpack(b);
    if (r.frames < frames) {
        r.frames += kFramesPerSecond;
        if (r.seconds == 0) {
            r.seconds = kSecondsPerMinute - 1;
            r.minutes = (r.minutes - 1) & 0xFF;
        } else {
            r.seconds -= 1;
        }
    }
    if (r.seconds < seconds) {
        r.seconds += kSecondsPerMinute;
        r.minutes = (r.minutes - 1) & 0xFF;
    }
    return r;
}

}  // namespace

RedBookAddress RBSUBSTR(RedBookAddress a, RedBookAddress b) {
    PROC();
    const Fields later = unpack(a);
    const Fields r = borrow(b, later.seconds, later.frames);
    const auto frame = static_cast<RedBookAddress>((r.frames - later.frames) & 0xFF);
    const auto second = static_cast<RedBookAddress>((r.seconds - later.seconds) & 0xFF);
    const auto minute = static_cast<RedBookAddress>((r.minutes - later.minutes) & 0xFF);
    return frame | second << 8 | minute << 16;
}

void RBTISUBSTR(DiscInfo& record, RedBookAddress b) {
    PROC();
    const int minutes = record.minutes & 0xFF;
    const int seconds = record.seconds & 0xFF;
    const int frames = record.frames & 0xFF;
    const Fields r = borrow(b, seconds, frames);
    record.minutes = static_cast<std::int16_t>(r.minutes - minutes);
    record.seconds = static_cast<std::int16_t>(r.seconds - seconds);
    record.frames = static_cast<std::int16_t>(r.frames - frames);
}

void RBTOTIME(DiscInfo& record, RedBookAddress b) {
    PROC();
    const Fields time = unpack(b);
    record.frames = time.frames;
    record.seconds = time.seconds;
    record.minutes = time.minutes;
}

RedBookAddress TIMETORB(const DiscInfo& record) {
    PROC();
    RedBookAddress b = 0;
    // Frames widen as a signed 16-bit value, so a negative frame count fills the high bits.
    b |= static_cast<RedBookAddress>(
        static_cast<std::int32_t>(static_cast<std::int16_t>(record.frames)));
    b |= static_cast<RedBookAddress>(record.seconds & 0xFF) << 8;
    b |= static_cast<RedBookAddress>(record.minutes & 0xFF) << 16;
    return b;
}

long RBTOSIERRA(RedBookAddress b) {
    PROC();
    DiscInfo scratch;
    RBTOTIME(scratch, b);
    return static_cast<long>(scratch.minutes) * kSecondsPerMinute * kFramesPerSecond +
           static_cast<long>(scratch.seconds) * kFramesPerSecond + (scratch.frames - kHsgOrigin);
}

long spanFrames(RedBookAddress span) {
    const Fields time = unpack(span);
    return (static_cast<long>(time.minutes) * kSecondsPerMinute + time.seconds) * kFramesPerSecond +
           time.frames;
}

}  // namespace tondel
