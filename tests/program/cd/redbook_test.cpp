// Red Book arithmetic: differences with frame, second and minute borrows, the wrap below
// zero, the record forms of a time, and HSG sector numbers.
#include <gtest/gtest.h>

#include "cd/cd.h"

namespace tondel {
namespace {

constexpr RedBookAddress rb(int minute, int second, int frame) {
    return static_cast<RedBookAddress>(minute << 16 | second << 8 | frame);
}

TEST(CdRedBook, SubtractBorrowsAndWraps) {
    struct Case {
        RedBookAddress a, b, difference;
    };
    const Case cases[] = {
        {rb(0, 2, 0), rb(5, 10, 30), 0x05081E},
        {rb(0, 2, 50), rb(1, 0, 10), rb(0, 57, 35)},  // frame and second borrow together
        {rb(0, 0, 10), rb(1, 0, 5), rb(0, 59, 70)},   // frame borrow through second 0
        {rb(3, 20, 74), rb(3, 21, 0), rb(0, 0, 1)},
        {rb(42, 7, 33), rb(42, 7, 33), 0},
        {rb(5, 0, 0), rb(4, 59, 74), rb(255, 59, 74)},  // one frame back wraps
        {rb(10, 0, 1), rb(10, 0, 0), rb(255, 59, 74)},
        {rb(0, 2, 0), rb(0, 1, 0), rb(255, 59, 0)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RBSUBSTR(c.a, c.b), c.difference) << std::hex << c.a << " " << c.b;
    }
}

TEST(CdRedBook, SubtractFromRecordTimeKeepsSignedMinutesAndOtherFields) {
    struct Case {
        int minutes, seconds, frames;
        RedBookAddress b;
        int wantMinutes, wantSeconds, wantFrames;
    };
    const Case cases[] = {
        {1, 30, 40, rb(2, 0, 10), 0, 29, 45},
        {5, 0, 0, rb(3, 0, 0), -2, 0, 0},       // no borrow: the minute goes negative
        {0, 0, 20, rb(0, 0, 10), 255, 59, 65},  // a borrow below minute 0 wraps it
        {0, 0, 0, rb(45, 12, 0), 45, 12, 0},
    };
    for (const Case& c : cases) {
        DiscInfo record{1, 12, 0x2D0C00, 7, c.minutes, c.seconds, c.frames, 1};
        RBTISUBSTR(record, c.b);
        EXPECT_EQ(record.minutes, c.wantMinutes);
        EXPECT_EQ(record.seconds, c.wantSeconds);
        EXPECT_EQ(record.frames, c.wantFrames);
        EXPECT_EQ(record.firstTrack, 1);
        EXPECT_EQ(record.lastTrack, 12);
        EXPECT_EQ(record.leadOut, 0x2D0C00u);
        EXPECT_EQ(record.currentTrack, 7);
        EXPECT_EQ(record.trackIndex, 1);
    }
}

TEST(CdRedBook, UnpackAndPackRoundTrip) {
    DiscInfo record{2, 9, 0, 4, 0, 0, 0, 1};
    RBTOTIME(record, 0x050A1E);
    EXPECT_EQ(record.minutes, 5);
    EXPECT_EQ(record.seconds, 10);
    EXPECT_EQ(record.frames, 30);
    EXPECT_EQ(record.currentTrack, 4);
    EXPECT_EQ(TIMETORB(record), 0x050A1Eu);
}

TEST(CdRedBook, PackTakesLowBytesAndWidensFramesAsSigned16Bit) {
    DiscInfo record;
    record.minutes = 0x103;  // only the low 8 bits count
    record.seconds = 0x13B;
    record.frames = 20;
    EXPECT_EQ(TIMETORB(record), rb(3, 59, 20));
    record.frames = -1;  // what a seek before the start of the disc can leave
    EXPECT_EQ(TIMETORB(record), 0xFFFFFFFFu);
}

TEST(CdRedBook, SectorNumbers) {
    struct Case {
        RedBookAddress b;
        long sector;
    };
    const Case cases[] = {
        {rb(0, 2, 0), 0},    {rb(1, 0, 0), 4350},      {rb(0, 1, 74), -1},
        {rb(0, 0, 0), -150}, {rb(74, 33, 74), 335399}, {rb(255, 59, 74), 1151849},
    };
    for (const Case& c : cases) EXPECT_EQ(RBTOSIERRA(c.b), c.sector) << std::hex << c.b;
}

// A span counts every frame it covers, the two seconds of an address's lead-in included.
TEST(CdRedBook, SpanFrameCounts) {
    struct Case {
        RedBookAddress span;
        long frames;
    };
    const Case cases[] = {
        {rb(0, 0, 0), 0},    {rb(0, 0, 1), 1},      {rb(0, 2, 0), 150},
        {rb(1, 0, 0), 4500}, {rb(0, 59, 74), 4499}, {rb(255, 59, 74), 1151999},
    };
    for (const Case& c : cases) EXPECT_EQ(spanFrames(c.span), c.frames) << std::hex << c.span;
}

}  // namespace
}  // namespace tondel
