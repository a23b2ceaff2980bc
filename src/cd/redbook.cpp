// Red Book time arithmetic on packed addresses (frame in the low byte, then second, then
// minute; 75 frames to the second) and the HSG sector number of an address.
#include <cstdint>

#include "cd/cd.h"
#include "platform/trace.h"

namespace tondel {
namespace {

constexpr int kFramesPerSecond = 75;
constexpr int kSecondsPerMinute = 60;
constexpr long kHsgOrigin = 150;  // HSG sector 0 is 0:02:00

int FRAMEOF(RedBookAddress b) {
    PROC("FRAMEOF");
    return static_cast<int>(b & 0xFF);
}
int SECONDOF(RedBookAddress b) {
    PROC("SECONDOF");
    return static_cast<int>((b >> 8) & 0xFF);
}
int MINUTEOF(RedBookAddress b) {
    PROC("MINUTEOF");
    return static_cast<int>((b >> 16) & 0xFF);
}

// Minutes, seconds and frames of b after the borrows that subtracting a time of `seconds`
// and `frames` needs; the minute wraps modulo 256 as on the drive's bytes.
struct Borrowed {
    int minutes;
    int seconds;
    int frames;
};

Borrowed BORROW(RedBookAddress b, int seconds, int frames) {
    PROC("BORROW");
    Borrowed r{MINUTEOF(b), SECONDOF(b), FRAMEOF(b)};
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
    PROC("RBSUBSTR");
    const Borrowed r = BORROW(b, SECONDOF(a), FRAMEOF(a));
    const auto frame = static_cast<RedBookAddress>((r.frames - FRAMEOF(a)) & 0xFF);
    const auto second = static_cast<RedBookAddress>((r.seconds - SECONDOF(a)) & 0xFF);
    const auto minute = static_cast<RedBookAddress>((r.minutes - MINUTEOF(a)) & 0xFF);
    return frame | second << 8 | minute << 16;
}

void RBTISUBSTR(DiscInfo& record, RedBookAddress b) {
    PROC("RBTISUBSTR");
    const int minutes = record.minutes & 0xFF;
    const int seconds = record.seconds & 0xFF;
    const int frames = record.frames & 0xFF;
    const Borrowed r = BORROW(b, seconds, frames);
    record.minutes = static_cast<std::int16_t>(r.minutes - minutes);
    record.seconds = static_cast<std::int16_t>(r.seconds - seconds);
    record.frames = static_cast<std::int16_t>(r.frames - frames);
}

void RBTOTIME(DiscInfo& record, RedBookAddress b) {
    PROC("RBTOTIME");
    record.frames = FRAMEOF(b);
    record.seconds = SECONDOF(b);
    record.minutes = MINUTEOF(b);
}

RedBookAddress TIMETORB(const DiscInfo& record) {
    PROC("TIMETORB");
    RedBookAddress b = 0;
    // Frames widen as a signed 16-bit value, so a negative frame count fills the high bits.
    b |= static_cast<RedBookAddress>(static_cast<std::int32_t>(static_cast<std::int16_t>(record.frames)));
    b |= static_cast<RedBookAddress>(record.seconds & 0xFF) << 8;
    b |= static_cast<RedBookAddress>(record.minutes & 0xFF) << 16;
    return b;
}

long RBTOSIERRA(RedBookAddress b) {
    PROC("RBTOSIERRA");
    DiscInfo scratch;
    RBTOTIME(scratch, b);
    return static_cast<long>(scratch.minutes) * kSecondsPerMinute * kFramesPerSecond +
           static_cast<long>(scratch.seconds) * kFramesPerSecond + (scratch.frames - kHsgOrigin);
}

}  // namespace tondel
