// What the CD drive test double holds on its discs, for tests to compare with what they read
// or hear. An audio sector is 588 stereo frames; frame j of the sector at LBA n is the absolute
// frame n * 588 + j. The left channel is a 441 Hz triangle and the right a 630 Hz triangle
// (so that a listener can tell them apart), each with a small hashed wobble, so that no two
// nearby frames are alike and a read from the wrong place never matches.
#pragma once

#include <cstdint>

namespace cdrom_double {

constexpr int64_t framesPerSector = 588;
constexpr int64_t bytesPerSector = 2352;

struct StereoSample {
    int16_t left;
    int16_t right;
};

// A triangle between -amplitude and +amplitude with the given period, at frame `frame`.
inline int32_t triangleAt(int64_t frame, int64_t period, int32_t amplitude) {
    const int64_t phase = frame % period;
    const int64_t half = period / 2;
    const int64_t rising = phase < half ? phase : period - phase;
    return static_cast<int32_t>(rising * 4 * amplitude / period) - amplitude;
}

// A few bits of hash of the frame number, in -128..127.
inline int32_t wobbleAt(int64_t frame, uint32_t seed) {
    uint32_t h = static_cast<uint32_t>(frame) * 2654435761U ^ seed;
    h ^= h >> 15;
    h *= 2246822519U;
    h ^= h >> 13;
    return static_cast<int32_t>(h & 0xFFU) - 128;
}

// The samples of absolute frame `frame` (LBA * 588 + frame within the sector) of an audio track.
inline StereoSample sampleAt(int64_t frame) {
    const int32_t left = triangleAt(frame, 100, 12000) + wobbleAt(frame, 0x1234U);
    const int32_t right = triangleAt(frame, 70, 6000) + wobbleAt(frame, 0xBEEFU);
    return {static_cast<int16_t>(left), static_cast<int16_t>(right)};
}

// Byte `offset` (0..2351) of the raw sector at `lba` of a data track: a fixed pattern that
// names its sector, so a misplaced read shows.
inline uint8_t dataByteAt(int64_t lba, int64_t offset) {
    return static_cast<uint8_t>((lba * 7 + offset) & 0xFF);
}

// Fills `out` (2352 bytes) with the sector at `lba` of an audio track, as a drive returns it:
// 16-bit little-endian samples, left then right.
inline void fillAudioSector(int64_t lba, uint8_t* out) {
    for (int64_t j = 0; j < framesPerSector; ++j) {
        const StereoSample s = sampleAt(lba * framesPerSector + j);
        const auto l = static_cast<uint16_t>(s.left);
        const auto r = static_cast<uint16_t>(s.right);
        uint8_t* p = out + j * 4;
        p[0] = static_cast<uint8_t>(l & 0xFF);
        p[1] = static_cast<uint8_t>(l >> 8);
        p[2] = static_cast<uint8_t>(r & 0xFF);
        p[3] = static_cast<uint8_t>(r >> 8);
    }
}

}  // namespace cdrom_double
