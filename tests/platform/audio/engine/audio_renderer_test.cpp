// The drive's sound as the renderer makes it from the built-in discs' tones: bit-exact and
// gapless at full level, the mixer's steps on their own side and back to bit-exact, a seek that
// lands on its sample, and fades that never click.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <optional>

#include "platform/audio/engine/audio_renderer.h"
#include "platform/cdrom/virtual/builtin_discs.h"
#include "support/sound_signal.h"

namespace tondel::platform {
namespace {

using testing::largestStep;
using testing::rmsDb;
using testing::side;

constexpr auto kSector = static_cast<std::int64_t>(kFramesPerSector);
constexpr std::int64_t kFade = AudioRenderer::kFadeFrames;

// A renderer on a built-in disc, with the stream it has made so far.
struct RendererRig {
    explicit RendererRig(std::string_view name) : disc(*builtInDisc(name)) {}

    PlayState play(std::int64_t from, std::int64_t to) {
        return state(AudioMode::Playing, from, to);
    }
    PlayState pause(std::int64_t at) { return state(AudioMode::Paused, at, 0); }
    PlayState silence() { return state(AudioMode::Idle, 0, 0); }
    PlayState state(AudioMode mode, std::int64_t anchor, std::int64_t end) {
        PlayState made;
        made.mode = mode;
        made.anchorFrame = anchor;
        made.endFrame = end;
        made.endsAtLeadOut = end >= disc.leadOut;
        made.audio = disc.audio;
        made.generation = ++generation;
        return made;
    }

    // Renders `frames` more frames of `order`, in blocks as the audio thread writes them.
    void render(const PlayState& order, std::int64_t frames, std::int64_t block = kSector) {
        std::vector<std::int16_t> part;
        for (std::int64_t done = 0; done < frames; done += block) {
            part.assign(static_cast<std::size_t>(2 * std::min(block, frames - done)), 0);
            renderer.render(order, levels, part, pieces);
            out.insert(out.end(), part.begin(), part.end());
        }
    }
    std::int64_t frames() const { return static_cast<std::int64_t>(out.size() / 2); }

    // The source's own samples of frames [sample, sample + count), interleaved.
    std::vector<std::int16_t> source(std::int64_t sample, std::int64_t count) {
        std::vector<std::int16_t> samples(static_cast<std::size_t>(2 * count));
        reader.use(disc.audio);
        reader.read(sample, samples);
        return samples;
    }
    // The first piece of generation `g`.
    const StreamPiece& firstPiece(std::uint64_t g) const {
        const auto found = std::find_if(pieces.begin(), pieces.end(),
                                        [g](const StreamPiece& p) { return p.generation == g; });
        EXPECT_NE(found, pieces.end());
        return *found;
    }

    Disc disc;
    AudioRenderer renderer;
    SampleReader reader;
    VolumeRegisters levels;
    std::uint64_t generation = 0;
    std::vector<std::int16_t> out;
    std::vector<StreamPiece> pieces;
};

TEST(SoundRenderer, AtFullLevelThePlayIsTheSourceSampleForSampleAcrossATrackEnd) {
    // Blocks of a sector, and of an odd size, so that blocks and sectors do not line up.
    for (std::int64_t block : {kSector, std::int64_t{1000}}) {
        RendererRig rig("short");
        const std::int64_t from = msfFrames(0, 19, 0);  // track 1, its pregap, track 2
        const PlayState order = rig.play(from, msfFrames(1, 0, 0));
        rig.render(order, 4 * 75 * kSector, block);
        const std::int64_t n = rig.frames() - kFade;
        const auto expected = rig.source(from * kSector + kFade, n);
        ASSERT_TRUE(std::equal(expected.begin(), expected.end(), rig.out.begin() + 2 * kFade))
            << "block " << block;
        // One piece tells the whole play: the stream carries the source without a break.
        EXPECT_EQ(rig.pieces.size(), 1u);
        EXPECT_EQ(rig.pieces[0].sample, from * kSector);
    }
}

TEST(SoundRenderer, EachMixerStepMovesItsOwnSideByFourDecibelsAndZeroIsSilence) {
    // clang-format off
    struct Field { const char* name; bool cd; bool left; };
    const Field fields[] = {
        {"master left", false, true}, {"master right", false, false},
        {"CD left", true, true}, {"CD right", true, false},
    };
    // clang-format on
    for (const Field& field : fields) {
        SCOPED_TRACE(field.name);
        RendererRig rig("demo");
        const PlayState order = rig.play(msfFrames(0, 2, 0), msfFrames(4, 0, 0));
        const int own = field.left ? 0 : 1;
        double previous[2] = {0, 0};
        for (int level = 15; level >= 0; --level) {
            const auto nibble =
                static_cast<std::uint8_t>(field.left ? level << 4 | 15 : 0xF0 | level);
            (field.cd ? rig.levels.cd : rig.levels.master) = nibble;
            rig.render(order, 2 * kFade);  // past the ramp
            const std::int64_t from = rig.frames();
            rig.render(order, kSampleRate / 4);
            const double db[2] = {rmsDb(side(rig.out, 0, from, rig.frames())),
                                  rmsDb(side(rig.out, 1, from, rig.frames()))};
            if (level == 15) {
                EXPECT_NEAR(db[0], -15.01, 0.05);  // the tone's own -12 dBFS peak
            } else if (level > 0) {
                EXPECT_NEAR(previous[own] - db[own], 4.0, 0.1) << level;
            } else {
                const auto x = side(rig.out, own, from, rig.frames());
                EXPECT_TRUE(std::all_of(x.begin(), x.end(), [](double v) { return v == 0; }));
            }
            if (level < 15) {
                EXPECT_NEAR(db[1 - own], previous[1 - own], 0.03) << level;
            }
            previous[0] = db[0];
            previous[1] = db[1];
        }
        // Raised back to 15, the samples pass unchanged again.
        rig.levels = VolumeRegisters{};
        rig.render(order, 2 * kFade);
        const std::int64_t from = rig.frames();
        rig.render(order, kSector);
        const auto expected = rig.source(msfFrames(0, 2, 0) * kSector + from, kSector);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), rig.out.begin() + 2 * from));
    }
}

// The largest step the fades may add to a tone of peak `peak`: a 10 ms raised-cosine fade
// changes its gain by at most pi / (2 * kFade) a frame, and a crossfade runs two.
int fadeSteps(int peak) {
    return static_cast<int>(std::ceil(peak * std::numbers::pi / static_cast<double>(kFade))) + 2;
}

// A step is heard at once: directly, or as the player makes it, a stop and then the play, the
// stop's fade-out rendered but taken back before it is heard.
TEST(SoundRenderer, AStepIsHeardAtOnceCrossfadedAndLandsOnTheRequestedFrame) {
    // From the middle of track 1 to 15 s on in track 2: tones of different pitch.
    const std::int64_t from = msfFrames(1, 0, 0);
    const std::int64_t end = msfFrames(45, 10, 0);
    const std::int64_t target = from + 75 + 15 * 75;
    const std::int64_t asked = 75 * kSector;
    const auto playThen = [&](std::optional<std::int64_t> stopHeardFor) {
        RendererRig rig("demo");
        rig.render(rig.play(from, end), asked);
        if (stopHeardFor) {
            rig.render(rig.pause(from + 75), kSector);  // the fade-out, then silence
            const std::int64_t back = rig.frames() - asked - *stopHeardFor;
            EXPECT_EQ(rig.renderer.takeBack(back), back);
            rig.out.resize(rig.out.size() - static_cast<std::size_t>(2 * back));
        }
        rig.render(rig.play(target, end), 10 * kSector);
        return rig;
    };
    RendererRig paused("demo");  // the old sound on its own, faded out
    paused.render(paused.play(from, end), asked);
    paused.render(paused.pause(from + 75), 10 * kSector);

    for (const std::optional<std::int64_t> stopHeardFor :
         {std::optional<std::int64_t>{}, std::optional<std::int64_t>{0},
          std::optional<std::int64_t>{100}}) {
        SCOPED_TRACE(stopHeardFor ? "a stop, then the play" : "a play");
        RendererRig stepped = playThen(stopHeardFor);
        const std::int64_t crossAt = asked + stopHeardFor.value_or(0);

        // The new place's frames count from the first frame after the step: it sounds there.
        const StreamPiece& begins = stepped.firstPiece(stepped.generation);
        EXPECT_EQ(begins.streamFrame, crossAt);
        EXPECT_EQ(begins.sample, target * kSector);
        // What the step adds to the old sound's fade-out is the new place's sound, fading in
        // from the first frames on; once faded in, the source sample for sample.
        const auto fresh = stepped.source(target * kSector, 5 * kSector);
        const auto added = [&](std::int64_t i) {
            const auto at = static_cast<std::size_t>(2 * (crossAt + i));
            return stepped.out[at] - paused.out[at];
        };
        const auto freshAt = [&](std::int64_t i) { return fresh[static_cast<std::size_t>(2 * i)]; };
        double early = 0;
        for (std::int64_t i = 0; i < kFade / 4; ++i)
            early = std::max(early, std::abs(added(i) / 1.0));
        EXPECT_GT(early, 100.0) << "the new place is not heard in the step's first 2.5 ms";
        for (std::int64_t i = kFade / 2 - 5; i < kFade / 2 + 5; ++i) {
            if (std::abs(freshAt(i)) > 1000) {
                EXPECT_NEAR(added(i) / 1.0 / freshAt(i), 0.5, 0.03) << i;
            }
        }
        EXPECT_TRUE(std::equal(fresh.begin() + 2 * kFade, fresh.end(),
                               stepped.out.begin() + 2 * (crossAt + kFade)));

        // The sum steps no more than the tones do, and the fades add to that.
        for (int which : {0, 1}) {
            const auto old = side(stepped.source(from * kSector, 4410), which, 0, 4410);
            const auto now = side(fresh, which, 0, static_cast<std::int64_t>(fresh.size() / 2));
            const int own = std::max(largestStep(old), largestStep(now));
            const double peak =
                std::max(*std::ranges::max_element(old), *std::ranges::max_element(now));
            const auto around = side(stepped.out, which, asked - 100, crossAt + kFade + 100);
            EXPECT_LE(largestStep(around), own + fadeSteps(static_cast<int>(peak))) << which;
        }
    }
}

TEST(SoundRenderer, PauseResumeTrackChangeStopAndLevelChangesNeverClick) {
    RendererRig rig("demo");
    const std::int64_t track2 = discTrack(rig.disc, 2)->start;
    const std::int64_t end = msfFrames(45, 10, 0);
    rig.render(rig.play(msfFrames(3, 0, 0), end), kSampleRate / 2);
    rig.render(rig.pause(msfFrames(3, 0, 30)), kSampleRate / 2);
    rig.render(rig.play(msfFrames(3, 0, 30), end), kSampleRate / 2);  // resumed
    rig.render(rig.play(track2, end), kSampleRate / 2);               // the next track
    rig.levels.master = 0x33;
    rig.render(rig.play(track2 + 75, end), kSampleRate / 4);  // a level change, then back
    rig.levels.master = 0xFF;
    rig.render(rig.play(track2 + 75, end), kSampleRate / 4);
    rig.render(rig.silence(), kSampleRate / 2);                     // stop
    rig.render(rig.play(track2 + 750, track2 + 800), kSampleRate);  // a play that ends

    for (int which : {0, 1}) {
        // The tones' own largest step: the higher of the two tracks, from the source itself.
        const int own =
            largestStep(side(rig.source(track2 * kSector + 5000, 4410), which, 0, 4410));
        EXPECT_LE(largestStep(side(rig.out, which, 0, rig.frames())), own + fadeSteps(8300))
            << "side " << which;
        EXPECT_GT(own, 200);
    }
}

// A play to the lead-out ends where the disc does: its last samples come out as stored,
// where a play that ends short of the lead-out fades out over its last 10 ms.
TEST(SoundRenderer, APlayToTheLeadOutIsHeardToItsLastSample) {
    for (const bool toLeadOut : {true, false}) {
        RendererRig rig("short");
        const std::int64_t end = toLeadOut ? rig.disc.leadOut : rig.disc.leadOut - 75;
        const std::int64_t from = end - 2 * 75;
        rig.render(rig.play(from, end), 3 * kSampleRate);
        const std::int64_t tail = 1000;  // frames: more than the 441 of a fade
        const std::int64_t endSample = end * kSector;
        const std::vector<std::int16_t> stored = rig.source(endSample - tail, tail);
        const std::vector<std::int16_t> heard(rig.out.begin() + 2 * (2 * 75 * kSector - tail),
                                              rig.out.begin() + 2 * 2 * 75 * kSector);
        EXPECT_EQ(heard == stored, toLeadOut) << (toLeadOut ? "to the lead-out" : "short of it");
        EXPECT_EQ(heard.front(), stored.front());  // the same sound until the fade begins
        EXPECT_TRUE(std::all_of(rig.out.begin() + 2 * 2 * 75 * kSector, rig.out.end(),
                                [](std::int16_t sample) { return sample == 0; }));
    }
}

TEST(SoundRenderer, AResumeGoesOnFromTheSampleWhereThePauseFadedOut) {
    RendererRig rig("demo");
    const std::int64_t from = msfFrames(2, 0, 0);
    rig.render(rig.play(from, msfFrames(45, 10, 0)), 10 * kSector + 100, 1000);
    const std::int64_t faded = from * kSector + rig.frames() + kFade;  // where the fade ends
    const PlayState paused = rig.pause(from + 5);  // the drive's idea lags what was written
    rig.render(paused, 2 * kSector);
    // The fade-out is the pause's own sound, then the pause stands where it ended.
    EXPECT_EQ(rig.firstPiece(paused.generation).sample, faded - kFade);
    EXPECT_EQ(rig.pieces.back().sample, faded);
    EXPECT_FALSE(rig.pieces.back().advancing);
    EXPECT_FALSE(rig.renderer.sounding());

    const PlayState resumed = rig.play(faded / kSector, msfFrames(45, 10, 0));
    rig.render(resumed, 2 * kSector);
    EXPECT_EQ(rig.firstPiece(resumed.generation).sample, faded);
    // A play from elsewhere begins at its frame, as asked.
    rig.render(rig.pause(faded / kSector), 2 * kSector);
    const PlayState elsewhere = rig.play(msfFrames(9, 0, 0), msfFrames(45, 10, 0));
    rig.render(elsewhere, 2 * kSector);
    EXPECT_EQ(rig.firstPiece(elsewhere.generation).sample, msfFrames(9, 0, 0) * kSector);
}

// A take-back renders again what the output dropped: with de-emphasis on, the filter goes on
// from the state it had at that sample, so the stream is as though it had never been taken.
TEST(SoundRenderer, ATakeBackThenRenderingAgainIsBitExactWithDeemphasisOn) {
    const std::int64_t from = msfFrames(2, 0, 0);
    const auto flagged =
        std::make_shared<const FrameSpans>(FrameSpans{{msfFrames(1, 0, 0), msfFrames(3, 0, 0)}});
    struct Case {
        const char* name;
        std::int64_t rendered;  // frames before the take-back
        std::int64_t taken;
    };
    const Case cases[] = {{"within the last block", 40 * kSector, 100},
                          {"back over several blocks", 40 * kSector + 300, 5 * kSector + 17},
                          {"back to a block's first frame", 40 * kSector, 5 * kSector},
                          {"into the play's first block", 3 * kSector, 3 * kSector - kFade - 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto flaggedPlay = [&](RendererRig& rig) {
            PlayState order = rig.play(from, msfFrames(4, 0, 0));
            order.emphasis = flagged;
            return order;
        };
        RendererRig straight("demo");
        straight.render(flaggedPlay(straight), c.rendered - c.taken + 20 * kSector);

        RendererRig again("demo");
        const PlayState order = flaggedPlay(again);
        again.render(order, c.rendered);
        ASSERT_EQ(again.renderer.takeBack(c.taken), c.taken);
        again.out.resize(again.out.size() - static_cast<std::size_t>(2 * c.taken));
        again.render(order, 20 * kSector);
        ASSERT_EQ(again.out.size(), straight.out.size());
        const auto differ = std::ranges::mismatch(again.out, straight.out);
        EXPECT_EQ(differ.in1, again.out.end())
            << "first difference at frame " << (differ.in1 - again.out.begin()) / 2;
        // The filter did change the sound: a run with it off differs.
        RendererRig plain("demo");
        plain.render(plain.play(from, msfFrames(4, 0, 0)), 2 * kSector);
        EXPECT_FALSE(std::equal(plain.out.begin(), plain.out.end(), straight.out.begin()));
    }
}

}  // namespace
}  // namespace tondel::platform
