// The PulseAudio back end (--audio pulse) through the simple API, which PipeWire desktops
// serve too: blocking writes in the caller's thread, the delay from the server's latency.
#include "platform/sound/sound_outputs.h"

#ifdef TONDEL_HAVE_PULSE

#include <vector>

#include <pulse/error.h>
#include <pulse/simple.h>

namespace tondel::platform {
namespace {

// The server's buffer: short, so that a pause (silence written from then on) is heard soon.
constexpr pa_usec_t kTargetLatencyUs = 100'000;
// Samples are handed to the server in pieces of at least this many frames (25 ms): every
// piece costs the client's and the server's threads a wake-up or two, so 13 ms blocks
// written one by one cost twice what the sound needs.
constexpr std::size_t kPieceFrames = kOutputRate / 40;

class PulseOutput : public SoundOutput {
  public:
    ~PulseOutput() override { release(); }

    bool open(std::string& error) override {
        if (stream_ != nullptr) return true;
        const pa_sample_spec format{PA_SAMPLE_S16LE, kOutputRate, kOutputChannels};
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<std::uint32_t>(-1);
        attr.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(kTargetLatencyUs, &format));
        attr.prebuf = static_cast<std::uint32_t>(-1);
        attr.minreq = static_cast<std::uint32_t>(-1);
        attr.fragsize = static_cast<std::uint32_t>(-1);
        int code = 0;
        stream_ = pa_simple_new(nullptr, "Tondel", PA_STREAM_PLAYBACK, nullptr, "CD audio", &format,
                                nullptr, &attr, &code);
        if (stream_ == nullptr) {
            error = std::string("cannot reach the sound server: ") + pa_strerror(code);
            return false;
        }
        return true;
    }

    bool write(std::span<const std::int16_t> samples) override {
        if (stream_ == nullptr) return false;
        piece_.insert(piece_.end(), samples.begin(), samples.end());
        return piece_.size() < kPieceFrames * kOutputChannels || sendPiece();
    }

    std::int64_t delayFrames() override {
        if (stream_ == nullptr) return 0;
        int code = 0;
        const pa_usec_t latency = pa_simple_get_latency(stream_, &code);
        const auto gathered = static_cast<std::int64_t>(piece_.size() / kOutputChannels);
        if (latency == static_cast<pa_usec_t>(-1)) return gathered;
        return static_cast<std::int64_t>(latency * kOutputRate / 1'000'000) + gathered;
    }

    // What was written is played out first, so the fade that ends a stream is heard.
    void close() override {
        if (stream_ == nullptr || !sendPiece()) return;
        int code = 0;
        pa_simple_drain(stream_, &code);
        release();
    }

    std::string_view name() const override { return "pulse"; }

  private:
    // Blocks until the server has taken the gathered samples; false when the stream failed.
    bool sendPiece() {
        int code = 0;
        const bool sent =
            piece_.empty() || pa_simple_write(stream_, piece_.data(),
                                              piece_.size() * sizeof(std::int16_t), &code) >= 0;
        piece_.clear();
        if (!sent) release();
        return sent;
    }

    // Ends the stream at once, as after a failed write: nothing more is waited for.
    void release() {
        if (stream_ == nullptr) return;
        pa_simple_free(stream_);
        stream_ = nullptr;
        piece_.clear();
    }

    pa_simple* stream_ = nullptr;
    std::vector<std::int16_t> piece_;
};

}  // namespace

std::unique_ptr<SoundOutput> makePulseOutput() {
    return std::make_unique<PulseOutput>();
}

}  // namespace tondel::platform

#else

namespace tondel::platform {
std::unique_ptr<SoundOutput> makePulseOutput() {
    return nullptr;
}
}  // namespace tondel::platform

#endif
