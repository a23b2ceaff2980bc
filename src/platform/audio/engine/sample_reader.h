// Reads a disc's audio sample by sample: the source gives whole sectors of 2,352 bytes,
// the renderer wants any run of frames, so a few sectors are kept at hand.
#pragma once

#include "platform/internal.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/audio/disc_audio.h"

namespace tondel::platform {

class SampleReader {
  public:
    // Reads from `audio` from now on (nullptr: silence).
    void use(std::shared_ptr<DiscAudio> audio);
    const DiscAudio* audio() const { return audio_.get(); }
    // The interleaved samples of frames [sample, sample + out.size() / 2).
    void read(std::int64_t sample, std::span<std::int16_t> out);

  private:
    static constexpr std::int64_t kSectorsAtHand = 4;
    void fill(std::int64_t sector);

    std::shared_ptr<DiscAudio> audio_;
    std::vector<std::uint8_t> bytes_;
    std::int64_t firstSector_ = -1;  // the first sector in bytes_; -1: none
};

}  // namespace tondel::platform
