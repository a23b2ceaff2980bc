// The PulseAudio back end (--audio pulse), which PipeWire desktops serve too. The client
// library's main loop runs in the caller's own thread (the audio thread), not in a thread of
// the library's as its simple API and threaded loop have it: there every piece of sound cost
// two threads a wake-up each and a hand-over between them.
//
// The thread keeps the server's buffer between a low and a high mark by the clock, as a
// sound card's driver would: it tops the buffer up to the high mark in one write and sleeps
// in the library's loop until it has played down to the low mark, or until woken. The
// buffer is deep (two seconds), so that the server and its sink wake seldom; what the
// listener hears at once is answered by taking back what the server holds beyond the heard
// position and writing again from there (the server rewinds its sink to play it), and by
// corking the stream while nothing sounds. The heard position is carried on by the
// monotonic clock from the server's timing answers, asked for once a second.
#include "platform/audio/output/sound_outputs.h"

#ifdef TONDEL_HAVE_PULSE

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

#include <sys/time.h>

#include "platform/audio/output/pulse/pulse_timing.h"
#include "platform/audio/output/pulse_library.h"
#include "platform/audio/output/sound_libraries.h"

namespace tondel::platform {
namespace {

using Clock = std::chrono::steady_clock;

constexpr pa_sample_spec kFormat{PA_SAMPLE_S16LE, kOutputRate, kOutputChannels};
constexpr std::int64_t kFrameBytes = kOutputChannels * sizeof(std::int16_t);

// The whole buffer, the server's and its device's, at its fullest: deep, so that the sink
// renders in long blocks and this thread writes seldom (docs/benchmarks.md, sound).
constexpr std::int64_t kHighFrames = std::int64_t{2} * kOutputRate;
// The server's own requests come in pieces of this; the device's part of the buffer is then
// (tlength - 2 minreq) / 2 (adjusted latency) and the server's queue, which this thread
// refills, the rest.
constexpr pa_usec_t kRequestUs = 250'000;
// While the server holds less than this (a new stream, or one written again from the heard
// position), every block goes to it at once rather than being gathered.
constexpr std::int64_t kPromptFrames = kOutputRate / 10;
// A stream (new or flushed) plays as soon as it holds this much.
constexpr std::int64_t kPrebufFrames = kOutputRate / 100;
// Left in the buffer at the least when this thread wakes to refill it, beyond what the
// device may take from the queue at once: time for a late wake-up on a busy machine.
constexpr std::int64_t kMarginFrames = kOutputRate / 100;
// The wake-up comes this much after the last moment the writer's blocks would fit, so that
// the clock's small errors do not cost a block.
constexpr std::int64_t kSlackFrames = kOutputRate / 1000;
constexpr std::chrono::seconds kTimingInterval{1};
// Handling what the server sent stops after this many events, should one keep firing.
constexpr int kMaxEventsAtOnce = 64;
// A server that does not answer (stopped, or hung) is given up on: an open within this,
// which a player waits for before its screen, and any later answer within a longer time.
constexpr std::chrono::seconds kOpenPatience{2};
constexpr std::chrono::seconds kAnswerPatience{5};

std::int64_t usToFrames(pa_usec_t us) {
    return static_cast<std::int64_t>(us * kOutputRate / 1'000'000);
}

// A time stamp of the wall clock, which the server's timing answers carry.
std::int64_t microseconds(const timeval& at) {
    return std::int64_t{at.tv_sec} * 1'000'000 + at.tv_usec;
}

class PulseOutput : public SoundOutput {
  public:
    ~PulseOutput() override { release(); }

    Done open() override {
        if (stream_ != nullptr) return {};
        if (Done loads = pulseLibraryLoads(); !loads) return loads;
        openDeadline_ = Clock::now() + kOpenPatience;
        opening_ = true;
        const bool opened = connect() && createStream();
        opening_ = false;
        if (!opened) {
            Failure why{timedOut_ ? "the sound server does not answer (waited " +
                                        std::to_string(kOpenPatience.count()) + " s)"
                                  : std::string("cannot reach the sound server: ") +
                                        pulse().pa_strerror(lastError())};
            release();
            return why;
        }
        return {};
    }

    // Gathers the samples; once there are enough to top the buffer up, hands them over in
    // one write and sleeps until the buffer has played down to the low mark.
    bool write(std::span<const std::int16_t> samples) override {
        if (stream_ == nullptr) return false;
        piece_.insert(piece_.end(), samples.begin(), samples.end());
        blockFrames_ = static_cast<std::int64_t>(samples.size()) / kOutputChannels;
        if (bufferedFrames() < kPromptFrames) return sendAll() || fail();
        if (bufferedFrames() + gatheredFrames() + blockFrames_ <= kHighFrames) return true;
        if (!sendAll() || !sleepToLowMark()) return fail();
        return true;
    }

    std::int64_t delayFrames() override {
        if (stream_ == nullptr) return 0;
        return bufferedFrames() + gatheredFrames();
    }

    // What was written is played out first, so the fade that ends a stream is heard; a
    // corked stream has nothing more to say.
    void close() override {
        if (stream_ == nullptr) return;
        if (!corked_ && sendAll()) drain();
        release();
    }

    std::string_view name() const override { return "pulse"; }

    // What is gathered is dropped, and the next write goes to the stream's index where the
    // withdrawn frames began. The server's sink has already taken some of what it held:
    // written again before its read index, the server rewinds the sink to play the new
    // frames in their place, and what it holds beyond them is written over by the writes
    // that follow. A flush would rewind the sink to its very last sample and leave a gap
    // there (a click); only a corked stream, which plays nothing, is flushed.
    bool withdraw(std::int64_t frames) override {
        if (stream_ == nullptr || frames < 0 || frames > delayFrames()) return false;
        const std::int64_t gathered = std::min(frames, gatheredFrames());
        piece_.resize(piece_.size() - static_cast<std::size_t>(gathered * kOutputChannels));
        const std::int64_t sent = frames - gathered;
        if (sent == 0) return true;
        if (corked_ && !finish(pulse().pa_stream_flush(stream_, nullptr, nullptr), nullptr))
            return fail();
        sentFrames_ -= sent;
        seekAbsolute_ = true;
        return true;
    }

    // The heard position stands still while corked, and goes on by the clock from the moment
    // the stream plays again, until the next timing answer.
    void cork(bool corked) override {
        if (stream_ == nullptr || corked == corked_) return;
        const std::int64_t heard = heardFrame();
        if (!finish(pulse().pa_stream_cork(stream_, corked ? 1 : 0, nullptr, nullptr), nullptr)) {
            fail();
            return;
        }
        corked_ = corked;
        reading_ = PulseReading{heard, Clock::now(), !corked, heard};
        askedAt_ = Clock::time_point{};  // timed afresh with the next write
    }

    bool deep() const override { return true; }

    bool sleepUntilWoken() override {
        if (stream_ == nullptr) return false;
        while (!woken_.exchange(false)) {
            if (pulse().pa_mainloop_iterate(loop_, 1, nullptr) < 0 || !healthy()) return fail();
        }
        return true;
    }

    void wake() override {
        const std::lock_guard lock(loopMutex_);
        woken_ = true;
        if (loop_ != nullptr) pulse().pa_mainloop_wakeup(loop_);
    }

  private:
    bool connect() {
        {
            const std::lock_guard lock(loopMutex_);
            loop_ = pulse().pa_mainloop_new();
        }
        if (loop_ == nullptr) return false;
        context_ = pulse().pa_context_new(pulse().pa_mainloop_get_api(loop_), "Tondel");
        if (context_ == nullptr ||
            pulse().pa_context_connect(context_, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0)
            return false;
        for (;;) {
            const pa_context_state_t state = pulse().pa_context_get_state(context_);
            if (state == PA_CONTEXT_READY) return true;
            if (!PA_CONTEXT_IS_GOOD(state) || !wait()) return false;
        }
    }

    // The server sizes its device's part of the buffer so that the whole is about the high
    // mark (adjusted latency).
    bool createStream() {
        stream_ = pulse().pa_stream_new(context_, "CD audio", &kFormat, nullptr);
        if (stream_ == nullptr) return false;
        pulse().pa_stream_set_latency_update_callback(stream_, noteTiming, this);
        // A stream that ran dry, or starts again, is timed afresh.
        pulse().pa_stream_set_started_callback(stream_, askTiming, this);
        pulse().pa_stream_set_underflow_callback(stream_, askTiming, this);
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<std::uint32_t>(-1);
        attr.tlength = static_cast<std::uint32_t>(kHighFrames * kFrameBytes);
        attr.prebuf = static_cast<std::uint32_t>(kPrebufFrames * kFrameBytes);
        attr.minreq = static_cast<std::uint32_t>(usToFrames(kRequestUs) * kFrameBytes);
        attr.fragsize = static_cast<std::uint32_t>(-1);
        if (pulse().pa_stream_connect_playback(stream_, nullptr, &attr, PA_STREAM_ADJUST_LATENCY,
                                               nullptr, nullptr) < 0)
            return false;
        for (;;) {
            const pa_stream_state_t state = pulse().pa_stream_get_state(stream_);
            if (state == PA_STREAM_READY) break;
            if (!PA_STREAM_IS_GOOD(state) || !wait()) return false;
        }
        return askTimingNow();
    }

    // Hands the server all the gathered samples. The server takes more than it asked for
    // when offered, up to its whole buffer: the marks keep the amount within the high mark.
    bool sendAll() {
        const std::size_t bytes = piece_.size() * sizeof(std::int16_t);
        if (bytes == 0) return true;
        const std::int64_t at = seekAbsolute_ ? sentFrames_ * kFrameBytes : 0;
        if (pulse().pa_stream_write(stream_, piece_.data(), bytes, nullptr, at,
                                    seekAbsolute_ ? PA_SEEK_ABSOLUTE : PA_SEEK_RELATIVE) < 0)
            return false;
        seekAbsolute_ = false;
        sentFrames_ += static_cast<std::int64_t>(bytes) / kFrameBytes;
        piece_.clear();
        if (!handlePending()) return false;
        const Clock::time_point now = Clock::now();
        if (now - askedAt_ < kTimingInterval) return true;
        askedAt_ = now;
        return askTimingNow();
    }

    bool drain() {
        bool done = false;
        return finish(pulse().pa_stream_drain(stream_, setFlag, &done), &done);
    }

    // The low mark: at the least what the device may take from the queue at once (its part
    // of the buffer; the queue is the rest), twice, as it may have just taken it, and the
    // margin. Above that, as low as lets the most whole blocks of the writer's in before the
    // buffer is full again: each wake-up then takes as many as it can.
    std::int64_t lowMarkFrames() const {
        const pa_buffer_attr* attr = pulse().pa_stream_get_buffer_attr(stream_);
        const std::int64_t queue = attr == nullptr ? kHighFrames : attr->tlength / kFrameBytes;
        const std::int64_t least =
            2 * std::max<std::int64_t>(0, kHighFrames - queue) + kMarginFrames;
        if (blockFrames_ <= 0 || least >= kHighFrames) return least;
        const std::int64_t blocks = (kHighFrames - least) / blockFrames_;
        return std::max(least, kHighFrames - blocks * blockFrames_ - kSlackFrames);
    }

    // Until a reading says the stream plays (a new stream still filling up, or one that ran
    // dry), the clock tells nothing: the server's own messages pace the thread instead.
    // Handles what the server sends meanwhile, which tells at once of a server gone.
    bool sleepToLowMark() {
        if (!reading_.playing) return waitForServer();
        const std::int64_t above = bufferedFrames() - lowMarkFrames();
        if (above <= 0) return handlePending();
        const Clock::time_point until =
            Clock::now() +
            std::chrono::microseconds(std::min(above, kHighFrames) * 1'000'000 / kOutputRate);
        pa_mainloop_api* api = pulse().pa_mainloop_get_api(loop_);
        const timeval at = wallClockAt(until);
        pa_time_event* timer = api->time_new(api, &at, wakeOnly, nullptr);
        bool healthy = true;
        while (healthy && !woken_.exchange(false) && Clock::now() < until)
            healthy = pulse().pa_mainloop_iterate(loop_, 1, nullptr) >= 0 && this->healthy();
        if (timer != nullptr) api->time_free(timer);
        return healthy;
    }

    // The library's timers are set on the wall clock.
    static timeval wallClockAt(Clock::time_point until) {
        timeval at{};
        const auto left =
            std::chrono::duration_cast<std::chrono::microseconds>(until - Clock::now());
        gettimeofday(&at, nullptr);
        const std::int64_t us = microseconds(at) + std::max<std::int64_t>(0, left.count());
        return timeval{static_cast<time_t>(us / 1'000'000),
                       static_cast<suseconds_t>(us % 1'000'000)};
    }

    // Sleeps until the server asks for more or says that the stream plays.
    bool waitForServer() {
        if (!handlePending()) return false;
        while (!reading_.playing && pulse().pa_stream_writable_size(stream_) == 0) {
            if (!wait()) return false;
        }
        return true;
    }

    // Sent and not yet heard.
    std::int64_t bufferedFrames() const { return sentFrames_ - heardFrame(); }
    std::int64_t gatheredFrames() const {
        return static_cast<std::int64_t>(piece_.size()) / kOutputChannels;
    }

    // Asks the server where it has got to and waits for the answer, which is then fresh.
    bool askTimingNow() {
        bool done = false;
        return finish(pulse().pa_stream_update_timing_info(stream_, setFlag, &done), &done);
    }

    std::int64_t heardFrame() const { return pulseHeardFrame(reading_, Clock::now(), sentFrames_); }

    // The server's timing answer: how far it has read, and how much of that its device still
    // holds, as it was at the answer's time stamp.
    static void noteTiming(pa_stream* stream, void* self) {
        const pa_timing_info* info = pulse().pa_stream_get_timing_info(stream);
        if (info == nullptr || info->read_index_corrupt != 0) return;
        timeval now{};
        gettimeofday(&now, nullptr);
        const std::int64_t age =
            std::max<std::int64_t>(0, microseconds(now) - microseconds(info->timestamp));
        static_cast<PulseOutput*>(self)->reading_ =
            pulseReading(info->read_index, info->sink_usec, age, info->playing != 0, Clock::now());
    }

    static void askTiming(pa_stream* stream, void* /*self*/) {
        if (pa_operation* update = pulse().pa_stream_update_timing_info(stream, nullptr, nullptr))
            pulse().pa_operation_unref(update);
    }

    // Waits for an operation to end when `done` is given; false when it could not begin or
    // the connection failed first. The operation is left to run on its own otherwise.
    bool finish(pa_operation* operation, const bool* done) {
        if (operation == nullptr) return false;
        while (done != nullptr && !*done && wait()) {
        }
        const bool ended = done == nullptr || *done;
        // A cancelled operation calls back no more: `done` may go out of scope.
        if (!ended) pulse().pa_operation_cancel(operation);
        pulse().pa_operation_unref(operation);
        return ended;
    }

    static void setFlag(pa_stream* /*stream*/, int /*success*/, void* flag) {
        *static_cast<bool*>(flag) = true;
    }

    // Handles what the server has sent, without waiting for more.
    bool handlePending() {
        for (int events = 0; events < kMaxEventsAtOnce; ++events) {
            const int handled = pulse().pa_mainloop_iterate(loop_, 0, nullptr);
            if (handled < 0) return false;
            if (handled == 0) break;
        }
        return healthy();
    }

    // Sleeps until the server has something to say and handles it; false once it has said
    // nothing for longer than it is given (a timer wakes the loop then).
    bool wait() {
        const Clock::time_point limit = opening_ ? openDeadline_ : Clock::now() + kAnswerPatience;
        pa_mainloop_api* api = pulse().pa_mainloop_get_api(loop_);
        const timeval at = wallClockAt(limit);
        pa_time_event* timer = api->time_new(api, &at, wakeOnly, nullptr);
        const int handled = pulse().pa_mainloop_iterate(loop_, 1, nullptr);
        if (timer != nullptr) api->time_free(timer);
        if (Clock::now() >= limit) {
            timedOut_ = true;
            return false;
        }
        return handled >= 0 && healthy();
    }

    static void wakeOnly(pa_mainloop_api* /*api*/, pa_time_event* /*event*/, const timeval* /*at*/,
                         void* /*self*/) {}

    bool healthy() const {
        if (!PA_CONTEXT_IS_GOOD(pulse().pa_context_get_state(context_))) return false;
        return stream_ == nullptr || PA_STREAM_IS_GOOD(pulse().pa_stream_get_state(stream_));
    }

    bool fail() {
        release();
        return false;
    }

    int lastError() const {
        return context_ == nullptr ? PA_ERR_INTERNAL : pulse().pa_context_errno(context_);
    }

    // Ends the stream at once, as after a failed write: nothing more is waited for. The
    // stream's operations are cancelled with it, so none calls back into a gone object.
    void release() {
        if (stream_ != nullptr) {
            pulse().pa_stream_disconnect(stream_);
            pulse().pa_stream_unref(stream_);
            stream_ = nullptr;
        }
        if (context_ != nullptr) {
            pulse().pa_context_disconnect(context_);
            pulse().pa_context_unref(context_);
            context_ = nullptr;
        }
        if (loop_ != nullptr) {
            const std::lock_guard lock(loopMutex_);
            pulse().pa_mainloop_free(loop_);
            loop_ = nullptr;
        }
        piece_.clear();
        seekAbsolute_ = false;
        corked_ = false;
        timedOut_ = false;
        sentFrames_ = 0;
        blockFrames_ = 0;
        reading_ = PulseReading{};
        askedAt_ = Clock::time_point{};
    }

    std::mutex loopMutex_;  // the loop's life, against a wake from another thread
    pa_mainloop* loop_ = nullptr;
    std::atomic<bool> woken_ = false;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    std::vector<std::int16_t> piece_;
    std::int64_t sentFrames_ = 0;
    std::int64_t blockFrames_ = 0;  // the size of the writer's last block
    bool seekAbsolute_ = false;     // the next write goes to sentFrames_, after a withdrawal
    bool corked_ = false;
    PulseReading reading_;
    Clock::time_point askedAt_{};
    bool opening_ = false;
    Clock::time_point openDeadline_{};
    bool timedOut_ = false;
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
