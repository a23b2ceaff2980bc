// The drive's sound, block by block: the disc's samples from where the drive plays, at the
// mixer's CD and master levels (after the de-emphasis of pre-emphasised tracks), with ramps and
// fades so that nothing clicks. Single-threaded and driven by its caller, so tests run it
// sample-exact.
#pragma once

#include "platform/internal.h"

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/audio/engine/deemphasis.h"
#include "platform/audio/engine/sample_reader.h"
#include "platform/audio/play_state.h"
#include "platform/audio/sound_clock.h"
#include "platform/machine/sound_blaster/mixer_chip.h"

namespace tondel::platform {

// Linear gain of each side: gain(CD level) x gain(master level).
std::array<double, 2> sideGains(VolumeRegisters levels);

// A run of stream frames that carry one thing: the source samples from `sample` on
// (advancing), or silence while the drive stands at `sample`.
inline constexpr std::uint64_t kNoGeneration = ~std::uint64_t{0};

struct StreamPiece {
    std::int64_t streamFrame = 0;
    std::uint64_t generation = 0;
    std::int64_t sample = 0;
    bool advancing = false;
};

class AudioRenderer {
  public:
    // Fades and gain changes take 10 ms.
    static constexpr std::int64_t kFadeFrames = kSampleRate / 100;

    // Fills `out` (interleaved left, right) with the next frames of the stream as `order`
    // and `levels` ask; appends a piece wherever what the stream carries changes.
    void render(const PlayState& order, VolumeRegisters levels, std::span<std::int16_t> out,
                std::vector<StreamPiece>& pieces);
    // Sound (or a fade) is under way; false once it has all faded to silence.
    bool sounding() const { return sounding_; }
    // Silence that belongs to no order, as a newly opened stream begins with.
    void leadIn(std::span<std::int16_t> out, std::vector<StreamPiece>& pieces);
    std::int64_t streamFrames() const { return streamFrame_; }
    // Whether the tracks flagged as pre-emphasised are de-emphasised (the default); from
    // the next order on.
    void setDeemphasis(bool on) { deemphasisOn_ = on; }
    // Takes back up to the last `frames` frames rendered, so that they are rendered again as
    // the next order and levels say: an output that drops what it has not yet played asks
    // this. Only within the last run of sound or of silence, and none while a fade-out, a
    // crossfade or a gain ramp is under way; the silence after a fade-out to a pause or a
    // stop goes back into that fade too, so that a play that follows crossfades from it. The
    // frames taken back.
    std::int64_t takeBack(std::int64_t frames);
    // The order being rendered; kNoGeneration before the first.
    std::uint64_t generation() const { return adopted_ ? generation_ : kNoGeneration; }

  private:
    // The sound a step leaves: it fades out while the new place fades in over it.
    struct Leaving {
        SampleReader reader;
        std::shared_ptr<const FrameSpans> emphasis;
        Deemphasis deemphasis;
        std::int64_t position = 0;
        std::int64_t end = 0;
        std::int64_t fadeEnd = 0;
        std::int64_t sinceStart = 0;
        std::int64_t left = 0;                 // frames left of its fade-out
        std::array<double, 2> gain{1.0, 1.0};  // with the gain ramp it had under way
        std::array<double, 2> step{0.0, 0.0};
        std::int64_t rampLeft = 0;
    };
    // A fade-out to silence (a pause, a stop) as it began: a take-back into it, before it is
    // heard, turns it back into sound, so that a play that follows at once crossfades.
    struct FadeOut {
        StreamPiece piece;  // its first frame
        const DiscAudio* audio = nullptr;
        std::uint64_t generation = 0;
        std::int64_t sinceStart = 0;
        std::shared_ptr<const FrameSpans> emphasis;
        Deemphasis deemphasis;
        std::array<double, 2> gain{1.0, 1.0};
    };
    // The de-emphasis filter as it stood before the source sample `position`.
    struct FilterMark {
        std::int64_t position = 0;
        Deemphasis state;
    };

    void follow(const PlayState& order);
    bool soundsAt(const PlayState& order) const;
    void crossTo(const PlayState& order);
    void adopt(const PlayState& order);
    void setLevels(VolumeRegisters levels);
    std::int64_t renderSound(const PlayState& order, std::span<std::int16_t> out,
                             std::vector<StreamPiece>& pieces);
    std::int64_t renderSilence(std::span<std::int16_t> out, std::vector<StreamPiece>& pieces);
    void deemphasize(std::span<std::int16_t> out);
    void markFilter();
    std::int64_t rewindFilter(std::int64_t frames);
    void noteFadeOut(const StreamPiece& piece);
    std::int64_t takeBackIntoFade(std::int64_t frames);
    void shape(std::span<std::int16_t> out);
    void mixLeaving(std::span<std::int16_t> out);
    void addPiece(std::vector<StreamPiece>& pieces, std::uint64_t generation, std::int64_t sample,
                  bool advancing);

    std::int64_t streamFrame_ = 0;
    std::optional<StreamPiece> lastPiece_;
    bool adopted_ = false;
    std::uint64_t generation_ = 0;  // the order whose sound is being rendered
    bool sounding_ = false;
    bool stoppedByFade_ = false;  // the last sound ended in a fade-out, at position_
    SampleReader reader_;
    bool deemphasisOn_ = true;
    std::shared_ptr<const FrameSpans> emphasis_;  // the order's flagged spans, when filtered
    Deemphasis deemphasis_;
    std::deque<FilterMark> filterMarks_;  // one a block, for a take-back to rewind the filter to
    std::optional<Leaving> leaving_;
    std::optional<FadeOut> fadeOut_;  // the last fade-out to silence, while silence follows it
    std::vector<std::int16_t> scratch_;
    std::int64_t position_ = 0;   // next source sample while sounding; the held one when not
    std::int64_t end_ = 0;        // the sample the play ends before
    bool endsAtLeadOut_ = false;  // ...which is the disc's end: no fade-out there
    std::int64_t sinceStart_ = 0;
    std::int64_t fadeOutLeft_ = 0;  // frames left of a fade-out; 0: none under way

    std::optional<VolumeRegisters> levels_;  // the registers the target gains were made from
    std::array<double, 2> gain_{1.0, 1.0};
    std::array<double, 2> target_{1.0, 1.0};
    std::array<double, 2> step_{0.0, 0.0};
    std::int64_t rampLeft_ = 0;
    std::int64_t gainSetAt_ = 0;  // the stream frame from which gain_ has been what it is
};

}  // namespace tondel::platform
