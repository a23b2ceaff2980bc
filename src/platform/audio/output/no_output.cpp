// The silent back end (--audio none, and auto when nothing else opens): samples are dropped
// at the pace of the monotonic clock, so a writer runs as it would with a sound card.
#include "platform/audio/output/sound_outputs.h"

#include "platform/audio/output/pacer.h"

namespace tondel::platform {
namespace {

constexpr std::int64_t kBufferFrames = kOutputRate / 20;  // 50 ms
constexpr std::int64_t kLowFrames = kOutputRate / 100;    // refilled from 10 ms

class NoOutput : public SoundOutput {
  public:
    explicit NoOutput(PaceClock clock) : pacer_(std::move(clock), kBufferFrames, kLowFrames) {}

    Done open() override {
        pacer_.start();
        open_ = true;
        return {};
    }
    bool write(std::span<const std::int16_t> samples) override {
        if (!open_) return false;
        pacer_.wrote(static_cast<std::int64_t>(samples.size()) / kOutputChannels);
        return true;
    }
    std::int64_t delayFrames() override { return open_ ? pacer_.aheadFrames() : 0; }
    void close() override { open_ = false; }
    std::string_view name() const override { return "none"; }

  private:
    Pacer pacer_;
    bool open_ = false;
};

}  // namespace

std::unique_ptr<SoundOutput> makeNoOutput(PaceClock clock) {
    return std::make_unique<NoOutput>(std::move(clock));
}

}  // namespace tondel::platform
