// The drive's audio thread: while the drive plays, it renders the disc's sound at the mixer
// chip's levels and writes it to the sound output, whose blocking write paces it. One
// stream carries everything, and the drive reads its play position from it. Into a short
// buffer (a card, a file) the stream carries silence too, and is closed after 10 s of it so
// the sound server can let its sink sleep. A deep buffer (a sound server's) is answered
// differently: at every change what it holds beyond the heard position is taken back and
// written again, and once nothing sounds the stream is corked and the thread sleeps. Should
// that server go, the play goes on by the clock and the stream is opened again, once a
// second at the most, from where the play has got to.
#pragma once

#include "platform/internal.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/engine/audio_renderer.h"
#include "platform/audio/engine/stream_clock.h"
#include "platform/audio/output/sound_output.h"
#include "platform/audio/play_state.h"
#include "platform/audio/sound_clock.h"
#include "platform/machine/sound_blaster/mixer_chip.h"

namespace tondel::platform {

class AudioEngine final : public SoundClock {
  public:
    static constexpr std::int64_t kBlockFrames = static_cast<std::int64_t>(kFramesPerSector);
    static constexpr std::int64_t kLeadInFrames = kSampleRate / 20;  // 50 ms
    // 10 s of silence.
    static constexpr std::int64_t kIdleCloseFrames = std::int64_t{10} * kSampleRate;
    // What is left of a deep buffer beyond the heard position at a change: time for the new
    // frames to reach the server before its sink plays there.
    static constexpr std::int64_t kTakeBackMarginFrames = kSampleRate * 3 / 1000;  // 3 ms
    // A lost sound server is looked for again this often.
    static constexpr std::int64_t kRetryMs = 1000;

    // Plays what the drive publishes on `play`. `mixer` may be nullptr (no card): the
    // sound then plays at full level.
    AudioEngine(SoundOutput& output, const PlayStateBoard& play, const MixerChip* mixer,
                StreamClock::Clock clockMs);
    ~AudioEngine() override;

    // Whether pre-emphasised tracks are de-emphasised (the default); before start().
    void setDeemphasis(bool on) { renderer_.setDeemphasis(on); }
    // The audio thread; stop() fades out what is heard and closes the stream.
    void start();
    void stop();

    // One block of work, as the thread does it: opens the stream when a play needs it,
    // writes one block, closes after a long silence (corks a deep one once nothing sounds).
    // False when the thread is to sleep now: nothing to do (the stream is closed or corked and
    // no new play asks for it, or a lost server is not to be looked for yet), or a nap until a
    // fade is heard. Tests call it themselves.
    bool step();
    bool streamOpen() const { return open_; }
    bool corked() const { return corked_; }
    // The output failed while it played and is being looked for again. Any thread.
    bool lost() const { return lost_; }
    // Why the output last failed to open or to take a write, one line; empty while it never
    // has. Kept once said: a recording that failed misses what played meanwhile. Any thread.
    std::string fault() const;

    HeardPosition heard(std::uint64_t generation) override;

  private:
    bool openStream(const PlayState& order);
    void closeStream();
    bool writeBlock(const PlayState& order);
    // The block just rendered, its pieces told to the clock, to the output; false when the
    // output failed (see outputFailed).
    bool sendBlock(const PlayState& order);
    bool changed(const PlayState& order) const;
    void takeBackUnheard(const PlayState& order);
    bool windDown(const PlayState& order);
    void uncork();
    void outputFailed(const PlayState& order);
    bool reconnect(const PlayState& order);
    PlayState reached(const PlayState& order, std::int64_t nowMs) const;
    void run();
    void idle(std::uint64_t seen);
    void fadeAndClose();
    void noteFault(std::string why);
    VolumeRegisters levels() const { return mixer_ ? mixer_->volume() : VolumeRegisters{}; }

    SoundOutput& output_;
    const PlayStateBoard& play_;
    const MixerChip* mixer_;
    StreamClock::Clock clockMs_;
    StreamClock clock_;
    AudioRenderer renderer_;
    std::vector<std::int16_t> block_;
    std::vector<StreamPiece> pieces_;
    bool open_ = false;
    std::uint64_t refusedGeneration_ = kNoGeneration;  // the play the output failed to open for
    std::int64_t silentFrames_ = 0;
    // What the last block was rendered for: a change takes back what a deep buffer holds.
    std::uint64_t writtenFor_ = kNoGeneration;
    VolumeRegisters writtenLevels_{};
    std::int64_t quietFrom_ = 0;  // the stream frame the last sound ended at
    bool corked_ = false;
    std::optional<std::int64_t> napMs_;  // step() asks to be called again after this
    // A lost server: the play it was playing, heard at `lostSample_` at `lostMs_`.
    std::atomic<bool> lost_ = false;
    std::uint64_t lostGeneration_ = kNoGeneration;
    std::int64_t lostSample_ = 0;
    std::int64_t lostMs_ = 0;
    std::int64_t retryAtMs_ = 0;

    mutable std::mutex faultMutex_;
    std::string fault_;

    std::atomic<bool> quit_ = false;
    std::thread thread_;
};

}  // namespace tondel::platform
