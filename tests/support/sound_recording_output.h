// A sound output for tests: it keeps every sample written, claims whatever delay the test
// sets, and can be told to refuse to open or to fail a write.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/audio/output/sound_output.h"

namespace tondel::testing {

class RecordingOutput final : public platform::SoundOutput {
  public:
    platform::Done open() override {
        ++opens;
        if (refuseOpen) return platform::Failure{"no sound here"};
        isOpen = true;
        return {};
    }
    bool write(std::span<const std::int16_t> data) override {
        if (!isOpen || failWrites) {
            isOpen = false;
            return false;
        }
        samples.insert(samples.end(), data.begin(), data.end());
        return true;
    }
    std::int64_t delayFrames() override { return delay; }
    void close() override {
        ++closes;
        isOpen = false;
    }
    std::string_view name() const override { return "recording"; }

    std::int64_t frames() const { return static_cast<std::int64_t>(samples.size() / 2); }
    std::int16_t left(std::int64_t frame) const {
        return samples[static_cast<std::size_t>(2 * frame)];
    }
    std::int16_t right(std::int64_t frame) const {
        return samples[static_cast<std::size_t>(2 * frame + 1)];
    }

    std::vector<std::int16_t> samples;  // interleaved, as written
    std::int64_t delay = 0;
    bool refuseOpen = false;
    bool failWrites = false;
    bool isOpen = false;
    int opens = 0;
    int closes = 0;
};

}  // namespace tondel::testing
