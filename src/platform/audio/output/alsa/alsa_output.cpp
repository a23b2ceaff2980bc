// The ALSA back end (--audio alsa): the "default" device, blocking interleaved writes, the
// delay from snd_pcm_delay. ALSA's own messages are kept from the terminal.
#include "platform/audio/output/sound_outputs.h"

#ifdef TONDEL_HAVE_ALSA

#include <mutex>

#include "platform/audio/output/alsa_library.h"
#include "platform/audio/output/sound_libraries.h"

namespace tondel::platform {
namespace {

constexpr unsigned kLatencyUs = 60'000;  // short, so that a pause is heard soon

// ALSA prints its errors on stderr, which is the full screen while the player runs; they are
// dropped, and open() gives its own reason instead.
void quietAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

void silenceAlsa() {
    static std::once_flag once;
    std::call_once(once, [] { alsa().snd_lib_error_set_handler(quietAlsaErrors); });
}

class AlsaOutput : public SoundOutput {
  public:
    explicit AlsaOutput(std::string device) : device_(std::move(device)) {}
    ~AlsaOutput() override { release(); }

    Done open() override {
        if (pcm_ != nullptr) return {};
        if (Done loads = alsaLibraryLoads(); !loads) return loads;
        silenceAlsa();
        int code = alsa().snd_pcm_open(&pcm_, device_.c_str(), SND_PCM_STREAM_PLAYBACK, 0);
        if (code < 0) {
            pcm_ = nullptr;
            return Failure{"cannot open device " + device_ + ": " + alsa().snd_strerror(code)};
        }
        code = alsa().snd_pcm_set_params(pcm_, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED,
                                         kOutputChannels, kOutputRate, 1, kLatencyUs);
        if (code < 0) {
            release();
            return Failure{"device " + device_ +
                           " takes no 44,100 Hz 16-bit stereo: " + alsa().snd_strerror(code)};
        }
        return {};
    }

    bool write(std::span<const std::int16_t> samples) override {
        if (pcm_ == nullptr) return false;
        const std::int16_t* at = samples.data();
        auto frames = static_cast<snd_pcm_uframes_t>(samples.size() / kOutputChannels);
        while (frames > 0) {
            snd_pcm_sframes_t n = alsa().snd_pcm_writei(pcm_, at, frames);
            if (n < 0) n = alsa().snd_pcm_recover(pcm_, static_cast<int>(n), 1);  // an underrun
            if (n < 0) {
                release();
                return false;
            }
            at += n * kOutputChannels;
            frames -= static_cast<snd_pcm_uframes_t>(n);
        }
        return true;
    }

    std::int64_t delayFrames() override {
        snd_pcm_sframes_t delay = 0;
        if (pcm_ == nullptr || alsa().snd_pcm_delay(pcm_, &delay) < 0 || delay < 0) return 0;
        return delay;
    }

    // What was written is played out first, so the fade that ends a stream is heard.
    void close() override {
        if (pcm_ == nullptr) return;
        alsa().snd_pcm_drain(pcm_);
        release();
    }

    std::string_view name() const override { return "alsa"; }

  private:
    // Ends the stream at once, as after a failed write: nothing more is waited for.
    void release() {
        if (pcm_ == nullptr) return;
        alsa().snd_pcm_close(pcm_);
        pcm_ = nullptr;
    }

    std::string device_;
    snd_pcm_t* pcm_ = nullptr;
};

}  // namespace

std::unique_ptr<SoundOutput> makeAlsaOutput(std::string device) {
    return std::make_unique<AlsaOutput>(std::move(device));
}

}  // namespace tondel::platform

#else

namespace tondel::platform {
std::unique_ptr<SoundOutput> makeAlsaOutput(std::string) {
    return nullptr;
}
}  // namespace tondel::platform

#endif
