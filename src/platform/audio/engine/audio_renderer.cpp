// The renderer's state: which order's sound it renders, where in the source it stands, and
// the fades and gain ramps under way. A pause or a stop while sound is heard fades it out
// over 10 ms (the stream never stops); a step to another place crossfades, the new place
// fading in over those same 10 ms while the old fades out, so that it is heard at once.
#include "platform/audio/engine/audio_renderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/machine/sound_blaster/mixer_chip.h"

namespace tondel::platform {
namespace {

constexpr auto kSectorFrames = static_cast<std::int64_t>(kFramesPerSector);
constexpr auto kFade = static_cast<double>(AudioRenderer::kFadeFrames);

// A raised-cosine fade's gain for the n-th of kFadeFrames frames from silence (n may run
// past either end): no corner at either end, so a fade adds no step to the tone's own.
double fadeGain(std::int64_t n) {
    if (n < 0) return 0.0;
    if (n >= AudioRenderer::kFadeFrames) return 1.0;
    return 0.5 - 0.5 * std::cos(std::numbers::pi * (static_cast<double>(n) + 0.5) / kFade);
}

// Keeps a sample within 16 bits.
std::int16_t clip(long value) {
    return static_cast<std::int16_t>(std::clamp(value, -32768L, 32767L));
}

// De-emphasises the flagged spans of source frames [from, from + out.size() / 2) with
// `filter`, whose state goes on from the frame before `from`.
void deemphasizeRun(const FrameSpans& spans, Deemphasis& filter, std::int64_t from,
                    std::span<std::int16_t> out) {
    const std::int64_t end = from + static_cast<std::int64_t>(out.size() / 2);
    std::int64_t sample = from;
    while (sample < end) {
        const auto after = std::ranges::find_if(
            spans, [sample](const FrameSpan& span) { return span.end * kSectorFrames > sample; });
        const std::int64_t first = after == spans.end() ? end : after->first * kSectorFrames;
        if (sample < first) {
            // Unflagged sound passes as it is; a flagged track after it starts the filter anew.
            filter.restart();
            sample = std::min(end, first);
            continue;
        }
        const std::int64_t stop = std::min(end, after->end * kSectorFrames);
        filter.filter(out.subspan(static_cast<std::size_t>(2 * (sample - from)),
                                  static_cast<std::size_t>(2 * (stop - sample))));
        sample = stop;
    }
}

}  // namespace

std::array<double, 2> sideGains(VolumeRegisters levels) {
    return {MixerChip::gain(levels.cd >> 4) * MixerChip::gain(levels.master >> 4),
            MixerChip::gain(levels.cd & 0x0F) * MixerChip::gain(levels.master & 0x0F)};
}

void AudioRenderer::render(const PlayState& order, VolumeRegisters levels,
                           std::span<std::int16_t> out, std::vector<StreamPiece>& pieces) {
    setLevels(levels);
    while (!out.empty()) {
        follow(order);
        const std::int64_t frames =
            sounding_ ? renderSound(order, out, pieces) : renderSilence(out, pieces);
        out = out.subspan(static_cast<std::size_t>(2 * frames));
    }
}

void AudioRenderer::follow(const PlayState& order) {
    if (adopted_ && order.generation == generation_) return;
    if (!sounding_) {
        adopt(order);
    } else if (!leaving_) {
        // A play crossfades, also from a fade-out under way; a change during a crossfade is
        // followed once it has ended.
        if (soundsAt(order)) {
            crossTo(order);
        } else if (fadeOutLeft_ == 0) {
            fadeOutLeft_ = kFadeFrames;
        }
    }
}

// Whether the order plays sound from where it would start.
bool AudioRenderer::soundsAt(const PlayState& order) const {
    return order.mode == AudioMode::Playing && order.anchorFrame < order.endFrame;
}

// The sound under way becomes the leaving one, and the new order starts over it.
void AudioRenderer::crossTo(const PlayState& order) {
    leaving_ = Leaving{std::move(reader_),
                       emphasis_,
                       deemphasis_,
                       position_,
                       end_,
                       endsAtLeadOut_ ? end_ + kFadeFrames : end_,
                       sinceStart_,
                       fadeOutLeft_ > 0 ? fadeOutLeft_ : kFadeFrames,
                       gain_,
                       step_,
                       rampLeft_};
    reader_ = SampleReader();
    adopt(order);
}

void AudioRenderer::adopt(const PlayState& order) {
    // A resume from the frame the sound faded out in goes on from the very sample it
    // stopped at, so a pause neither repeats nor skips any sound.
    const bool resumeHere = adopted_ && order.mode == AudioMode::Playing &&
                            order.audio.get() == reader_.audio() &&
                            order.anchorFrame == position_ / kSectorFrames;
    const bool holdHere = adopted_ && order.mode == AudioMode::Paused && stoppedByFade_;
    adopted_ = true;
    if (order.mode == AudioMode::Playing) fadeOut_.reset();
    generation_ = order.generation;
    fadeOutLeft_ = 0;
    stoppedByFade_ = false;
    reader_.use(order.audio);
    // A new order fades in from silence, so a filter started afresh there is not heard.
    emphasis_ = deemphasisOn_ ? order.emphasis : nullptr;
    deemphasis_.restart();
    filterMarks_.clear();
    if (!resumeHere && !holdHere) position_ = order.anchorFrame * kSectorFrames;
    if (order.mode != AudioMode::Playing) return;
    end_ = order.endFrame * kSectorFrames;
    endsAtLeadOut_ = order.endsAtLeadOut;
    sinceStart_ = 0;
    gain_ = target_;  // the sound fades in from silence: no gain change to ramp
    rampLeft_ = 0;
    sounding_ = position_ < end_;
}

void AudioRenderer::setLevels(VolumeRegisters levels) {
    // The registers are read every block and seldom change: the gains follow them only then.
    if (levels_ && levels_->master == levels.master && levels_->cd == levels.cd) return;
    levels_ = levels;
    const std::array<double, 2> target = sideGains(levels);
    if (target == target_) return;
    target_ = target;
    for (std::size_t side = 0; side < 2; ++side)
        step_[side] = (target_[side] - gain_[side]) / kFade;
    rampLeft_ = kFadeFrames;
    gainSetAt_ = streamFrame_ + kFadeFrames;
}

std::int64_t AudioRenderer::renderSound(const PlayState& order, std::span<std::int16_t> out,
                                        std::vector<StreamPiece>& pieces) {
    std::int64_t frames = std::min(static_cast<std::int64_t>(out.size() / 2), end_ - position_);
    if (fadeOutLeft_ > 0) frames = std::min(frames, fadeOutLeft_);
    if (leaving_) frames = std::min(frames, leaving_->left);
    // The sound that fades out at a pause is heard as the pause's own: the drive then
    // stands where it ends. At any other change it is the old order's last sound.
    const bool pausing =
        fadeOutLeft_ > 0 && order.generation != generation_ && order.mode == AudioMode::Paused;
    addPiece(pieces, pausing ? order.generation : generation_, position_, true);
    if (fadeOutLeft_ == kFadeFrames && !leaving_) noteFadeOut(*lastPiece_);
    const std::span<std::int16_t> part = out.first(static_cast<std::size_t>(2 * frames));
    reader_.read(position_, part);
    deemphasize(part);
    shape(part);
    if (leaving_) mixLeaving(part);
    position_ += frames;
    sinceStart_ += frames;
    streamFrame_ += frames;
    if (fadeOutLeft_ > 0) {
        fadeOutLeft_ -= frames;
        if (fadeOutLeft_ == 0) {
            sounding_ = false;
            stoppedByFade_ = true;
        }
    }
    if (position_ >= end_) {
        sounding_ = false;
        fadeOutLeft_ = 0;
        leaving_.reset();
    }
    return frames;
}

std::int64_t AudioRenderer::renderSilence(std::span<std::int16_t> out,
                                          std::vector<StreamPiece>& pieces) {
    addPiece(pieces, generation_, position_, false);
    std::fill(out.begin(), out.end(), std::int16_t{0});
    gain_ = target_;  // a gain change during silence has nothing to ramp
    rampLeft_ = 0;
    const auto frames = static_cast<std::int64_t>(out.size() / 2);
    streamFrame_ += frames;
    return frames;
}

std::int64_t AudioRenderer::takeBack(std::int64_t frames) {
    // The last piece says what every frame taken back carried; a fade-out or a gain ramp
    // under way would have to be undone as well.
    if (frames <= 0 || !lastPiece_ || lastPiece_->advancing != sounding_ || fadeOutLeft_ > 0 ||
        leaving_)
        return 0;
    if (const std::int64_t intoFade = takeBackIntoFade(frames); intoFade > 0) return intoFade;
    std::int64_t taken = std::min(frames, streamFrame_ - lastPiece_->streamFrame);
    if (sounding_) {
        if (rampLeft_ > 0) return 0;
        taken = std::min({taken, sinceStart_, streamFrame_ - gainSetAt_});
        taken = rewindFilter(taken);
        position_ -= std::max<std::int64_t>(0, taken);
        sinceStart_ -= std::max<std::int64_t>(0, taken);
    }
    taken = std::max<std::int64_t>(0, taken);
    streamFrame_ -= taken;
    return taken;
}

void AudioRenderer::noteFadeOut(const StreamPiece& piece) {
    if (rampLeft_ > 0) {
        fadeOut_.reset();
        return;
    }
    fadeOut_ =
        FadeOut{piece, reader_.audio(), generation_, sinceStart_, emphasis_, deemphasis_, gain_};
}

// All the silence after a fade-out, and the part of the fade not yet heard: the renderer
// stands again where the fade had got to there, the fade under way. Only while nothing but
// that silence has followed, at the same levels. The frames taken back; 0: none.
std::int64_t AudioRenderer::takeBackIntoFade(std::int64_t frames) {
    if (sounding_ || !fadeOut_ || gain_ != fadeOut_->gain || reader_.audio() != fadeOut_->audio)
        return 0;
    const StreamPiece& fade = fadeOut_->piece;
    if (lastPiece_->streamFrame != fade.streamFrame + kFadeFrames) return 0;
    const std::int64_t to = std::max(streamFrame_ - frames, fade.streamFrame);
    if (to >= lastPiece_->streamFrame) return 0;  // within the silence: taken back as such
    const std::int64_t into = to - fade.streamFrame;
    const std::int64_t taken = streamFrame_ - to;
    sounding_ = true;
    stoppedByFade_ = false;
    generation_ = fadeOut_->generation;
    position_ = fade.sample + into;
    sinceStart_ = fadeOut_->sinceStart + into;
    fadeOutLeft_ = kFadeFrames - into;
    emphasis_ = fadeOut_->emphasis;
    deemphasis_ = fadeOut_->deemphasis;
    filterMarks_.clear();
    if (emphasis_ && into > 0) {
        scratch_.resize(static_cast<std::size_t>(2 * into));
        reader_.read(fade.sample, scratch_);
        deemphasizeRun(*emphasis_, deemphasis_, fade.sample, scratch_);
    }
    streamFrame_ = to;
    lastPiece_ = fade;
    fadeOut_.reset();
    return taken;
}

void AudioRenderer::leadIn(std::span<std::int16_t> out, std::vector<StreamPiece>& pieces) {
    addPiece(pieces, kNoGeneration, position_, false);
    std::fill(out.begin(), out.end(), std::int16_t{0});
    streamFrame_ += static_cast<std::int64_t>(out.size() / 2);
}

void AudioRenderer::deemphasize(std::span<std::int16_t> out) {
    if (!emphasis_) return;
    markFilter();
    deemphasizeRun(*emphasis_, deemphasis_, position_, out);
}

// The filter's state before each block, as far back as a deep buffer may hold: a take-back
// rewinds the filter to where the sound is rendered again, so that it comes out the same.
void AudioRenderer::markFilter() {
    constexpr std::int64_t kKeptFrames = std::int64_t{4} * kSampleRate;
    while (!filterMarks_.empty() && filterMarks_.front().position < position_ - kKeptFrames)
        filterMarks_.pop_front();
    filterMarks_.push_back({position_, deemphasis_});
}

// Sets the filter as it stood `frames` before position_: from the last mark at or before
// there, run on over the source up to it. No further back than the oldest mark. The frames
// it may go back.
std::int64_t AudioRenderer::rewindFilter(std::int64_t frames) {
    if (!emphasis_ || frames <= 0) return frames;
    while (!filterMarks_.empty() && filterMarks_.back().position > position_ - frames)
        filterMarks_.pop_back();
    if (filterMarks_.empty()) return 0;
    const FilterMark& mark = filterMarks_.back();
    const std::int64_t to = position_ - frames;
    deemphasis_ = mark.state;
    scratch_.resize(static_cast<std::size_t>(2 * (to - mark.position)));
    reader_.read(mark.position, scratch_);
    deemphasizeRun(*emphasis_, deemphasis_, mark.position, scratch_);
    return frames;
}

void AudioRenderer::shape(std::span<std::int16_t> out) {
    const auto frames = static_cast<std::int64_t>(out.size() / 2);
    // A play to the lead-out is not faded at its end: the disc's own sound ends there, and
    // its last samples are heard as they are stored. One that ends short of it fades out.
    const std::int64_t fadeEnd = endsAtLeadOut_ ? end_ + kFadeFrames : end_;
    const bool fading = sinceStart_ < kFadeFrames || fadeOutLeft_ > 0 ||
                        fadeEnd - (position_ + frames) < kFadeFrames;
    if (!fading && rampLeft_ == 0 && gain_[0] == 1.0 && gain_[1] == 1.0) return;  // bit-exact
    for (std::int64_t i = 0; i < frames; ++i) {
        double envelope = fadeGain(sinceStart_ + i) * fadeGain(fadeEnd - (position_ + i) - 1);
        if (fadeOutLeft_ > 0) envelope *= fadeGain(fadeOutLeft_ - i - 1);
        if (rampLeft_ > 0) {
            gain_[0] += step_[0];
            gain_[1] += step_[1];
            if (--rampLeft_ == 0) gain_ = target_;
        }
        for (std::size_t side = 0; side < 2; ++side) {
            std::int16_t& sample = out[static_cast<std::size_t>(2 * i) + side];
            sample = static_cast<std::int16_t>(std::lrint(sample * gain_[side] * envelope));
        }
    }
}

// Adds the leaving sound, on its own fade-out, to the new place's first frames. The two
// raised-cosine fades sum to one at every frame (equal gain): the same sound on both sides
// comes through unchanged, and no sum can leave 16 bits by more than a rounding.
void AudioRenderer::mixLeaving(std::span<std::int16_t> out) {
    Leaving& leaving = *leaving_;
    const auto frames = static_cast<std::int64_t>(out.size() / 2);
    const std::int64_t sounding =
        std::clamp<std::int64_t>(leaving.end - leaving.position, 0, frames);
    scratch_.resize(static_cast<std::size_t>(2 * sounding));
    leaving.reader.read(leaving.position, scratch_);
    if (leaving.emphasis)
        deemphasizeRun(*leaving.emphasis, leaving.deemphasis, leaving.position, scratch_);
    for (std::int64_t i = 0; i < sounding; ++i) {
        const double envelope = fadeGain(leaving.left - i - 1) * fadeGain(leaving.sinceStart + i) *
                                fadeGain(leaving.fadeEnd - (leaving.position + i) - 1);
        if (leaving.rampLeft > 0) {
            --leaving.rampLeft;
            for (std::size_t side = 0; side < 2; ++side) leaving.gain[side] += leaving.step[side];
        }
        for (std::size_t side = 0; side < 2; ++side) {
            const auto at = static_cast<std::size_t>(2 * i) + side;
            out[at] = clip(out[at] + std::lrint(scratch_[at] * leaving.gain[side] * envelope));
        }
    }
    leaving.position += frames;
    leaving.sinceStart += frames;
    leaving.left -= frames;
    if (leaving.left <= 0) leaving_.reset();
}

void AudioRenderer::addPiece(std::vector<StreamPiece>& pieces, std::uint64_t generation,
                             std::int64_t sample, bool advancing) {
    const StreamPiece piece{streamFrame_, generation, sample, advancing};
    if (lastPiece_) {
        // What goes on as before needs no new piece.
        const std::int64_t run = streamFrame_ - lastPiece_->streamFrame;
        if (lastPiece_->generation == generation && lastPiece_->advancing == advancing &&
            lastPiece_->sample + (advancing ? run : 0) == sample)
            return;
    }
    lastPiece_ = piece;
    pieces.push_back(piece);
}

}  // namespace tondel::platform
