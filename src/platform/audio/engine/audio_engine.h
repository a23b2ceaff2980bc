// The drive's audio thread: while the drive plays, it renders the disc's sound at the mixer
// chip's levels and writes it to the sound output, whose blocking write paces it. One
// stream carries everything, silence included, and is closed after 10 s of silence so the
// sound server can let its sink sleep. The drive reads its play position from it.
#pragma once

#include "platform/internal.h"

#include <atomic>
#include <cstdint>
#include <mutex>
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
    // writes one block, closes after a long silence. False when there was nothing to do
    // (the stream is closed and no new play asks for it). Tests call it themselves.
    bool step();
    bool streamOpen() const { return open_; }
    // Why the output last failed to open or to take a write, one line; empty while it never
    // has. Kept once said: a recording that failed misses what played meanwhile. Any thread.
    std::string fault() const;

    HeardPosition heard(std::uint64_t changes) override;

  private:
    bool openStream(const PlayState& order);
    void closeStream();
    bool writeBlock(const PlayState& order);
    void run();
    void fadeAndClose();
    void noteFault(std::string why);

    SoundOutput& output_;
    const PlayStateBoard& play_;
    const MixerChip* mixer_;
    StreamClock clock_;
    AudioRenderer renderer_;
    std::vector<std::int16_t> block_;
    std::vector<StreamPiece> pieces_;
    bool open_ = false;
    std::uint64_t refusedGeneration_ = kNoGeneration;  // the play the output failed to open for
    std::int64_t silentFrames_ = 0;

    mutable std::mutex faultMutex_;
    std::string fault_;

    std::atomic<bool> quit_ = false;
    std::thread thread_;
};

}  // namespace tondel::platform
