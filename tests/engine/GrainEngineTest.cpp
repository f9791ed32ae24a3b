#include "engine/GrainEngine.h"

#include "engine/AllocationCounter.h"
#include "engine/SignalProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace
{
constexpr double twoPi = 6.283185307179586;

std::vector<float> sine (double hz, double rate, double seconds, float amplitude = 0.5f)
{
    std::vector<float> v ((size_t) (rate * seconds));
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = amplitude * (float) std::sin (twoPi * hz * (double) i / rate);
    return v;
}

// The engine is large (256 slots, four envelope tables): keep it off the test's stack.
std::unique_ptr<GrainEngine> preparedEngine (double rate = 48000.0)
{
    auto engine = std::make_unique<GrainEngine>();
    engine->prepare (rate);
    return engine;
}

void installSine (GrainEngine& engine, double hz, double rate, double seconds)
{
    auto left = sine (hz, rate, seconds);
    auto right = left;
    engine.exchangeSample (left, right, rate);
}

// An engine prepared at 48 kHz playing a sine sample.
std::unique_ptr<GrainEngine> sineEngine (double hz, double sourceRate = 48000.0, double seconds = 1.0)
{
    auto engine = preparedEngine();
    installSine (*engine, hz, sourceRate, seconds);
    return engine;
}

// Mono sum of `samples` ticks; `input` feeds the live ring when given.
std::vector<float> render (GrainEngine& engine, const GrainEngine::Settings& s, int samples,
                           const std::vector<float>* input = nullptr, size_t inputOffset = 0)
{
    std::vector<float> out ((size_t) samples);
    for (int n = 0; n < samples; ++n)
    {
        const float in = input != nullptr ? (*input)[inputOffset + (size_t) n] : 0.0f;
        float l = 0, r = 0;
        engine.tick (in, in, l, r, s);
        out[(size_t) n] = l + r;
    }
    return out;
}

double goertzelPower (const std::vector<float>& x, double hz, double rate)
{
    const double coeff = 2.0 * std::cos (twoPi * hz / rate);
    double s1 = 0, s2 = 0;
    for (float v : x)
    {
        const double s0 = v + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - coeff * s1 * s2;
}

// Centre of the strongest spectral peak between lo and hi Hz: the power-weighted mean over
// +-15 Hz around the largest coarse bin, which random grain phases cannot pull off by much.
double dominantFrequency (const std::vector<float>& x, double rate, double lo, double hi)
{
    double coarse = lo, coarsePower = -1;
    for (double f = lo; f <= hi; f += 2.0)
    {
        const double p = goertzelPower (x, f, rate);
        if (p > coarsePower)
        {
            coarsePower = p;
            coarse = f;
        }
    }
    double weighted = 0, total = 0;
    for (double f = coarse - 15.0; f <= coarse + 15.0; f += 0.5)
    {
        const double p = goertzelPower (x, f, rate);
        weighted += p * f;
        total += p;
    }
    return weighted / total;
}

int activeCount (const GrainEngine& engine)
{
    int n = 0;
    for (int slot = 0; slot < GrainEngine::maxGrains; ++slot)
        n += engine.grain (slot).active ? 1 : 0;
    return n;
}
}

TEST (GrainEngine, CubicReadWrapsFramesIntoTheRegion)
{
    std::vector<float> ramp (10);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = (float) i;
    struct Case { double position; int start, end; float expected; };
    const Case cases[] = {
        { 3.0, 0, 10, 3.0f }, { 3.25, 0, 10, 3.25f },   // a line is reproduced exactly
        { 0.5, 0, 10, -0.125f },                         // frame -1 wraps to 9
        { 5.5, 2, 6, 3.5f },                             // frames 6 and 7 wrap to 2 and 3
        { 8.0, 0, 9, 8.0f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (GrainEngine::cubic (ramp, c.position, c.start, c.end), c.expected) << c.position;
}

TEST (GrainEngine, GrainsSoundAtTheExpectedTransposition)
{
    struct Case
    {
        const char* name;
        double sourceRate, sourceHz;
        std::function<void (GrainEngine::Settings&)> adjust;
        double expectedHz;
    };
    const Case cases[] = {
        { "unshifted", 48000, 480, [] (auto&) {}, 480 },
        { "octave up", 48000, 480, [] (auto& s) { s.pitch = 12; }, 960 },
        { "fifth down", 48000, 480, [] (auto& s) { s.pitch = -7; }, 480 * std::exp2 (-7.0 / 12) },
        { "sample at 44.1 kHz keeps its pitch", 44100, 480, [] (auto&) {}, 480 },
        { "reversed grains", 48000, 480, [] (auto& s) { s.reverse = 1; }, 480 },
        { "half tape speed", 48000, 480, [] (auto& s) { s.speed = 0.5f; }, 240 },
        { "sample note only offsets", 48000, 480, [] (auto& s) { s.sampleNote = 60; }, 480 },
        { "harmonic quantises 49.6 to D", 48000, 480,
          [] (auto& s) { s.harmonic = true; s.pitch = 1.6f; }, 480 * std::exp2 (2.0 / 12) },
        { "range folds note 50 up to 62", 48000, 480,
          [] (auto& s) { s.rangeOn = true; s.rangeLow = 64; s.rangeHigh = 60; s.pitch = 2; },
          480 * std::exp2 (14.0 / 12) },
    };

    for (const auto& c : cases)
    {
        auto engine = sineEngine (c.sourceHz, c.sourceRate, 10.0);
        GrainEngine::Settings s;
        s.gain = 1.0f;
        c.adjust (s);
        render (*engine, s, 24000);  // let the overlap settle
        const auto out = render (*engine, s, 48000);
        EXPECT_NEAR (dominantFrequency (out, 48000, 100, 2000), c.expectedHz, c.expectedHz * 0.005) << c.name;
    }
}

TEST (GrainEngine, LiveGrainsPlayTheRecordedInput)
{
    auto engine = preparedEngine();
    GrainEngine::Settings s;
    s.liveInput = true;
    s.gain = 1.0f;
    const auto input = sine (300, 48000, 3.0);
    const auto out = render (*engine, s, (int) input.size(), &input);
    const std::vector<float> lastSecond (out.end() - 48000, out.end());
    EXPECT_NEAR (dominantFrequency (lastSecond, 48000, 100, 2000), 300.0, 1.5);
}

TEST (GrainEngine, LiveGrainStartWrapsBehindTheWriteHeadAfterTheRingWraps)
{
    auto engine = preparedEngine (4000.0);  // a 48000-frame ring
    ASSERT_EQ (engine->liveLeft.size(), 48000u);
    GrainEngine::Settings s;
    s.liveInput = true;
    s.gate = false;
    const std::vector<float> input (48100, 0.25f);
    render (*engine, s, 48100, &input);
    ASSERT_EQ (engine->liveWrite, 100u);
    ASSERT_EQ (engine->liveFilled, 48000u);

    s.gate = true;
    s.scatter = 0;
    s.position = 0.5f;
    s.size = 100;  // 400 samples, span 800 frames
    render (*engine, s, 1, &input);
    ASSERT_EQ (activeCount (*engine), 1);
    const auto g = engine->grain (0);
    // start = 101 - 32 - 800 - 0.5 x (48000 - 800 - 64) = -24299, one ring length later 23701;
    // the grain has since advanced one frame.
    EXPECT_EQ (g.position, 23702.0);
    EXPECT_EQ (g.loopStart, 0.0);
    EXPECT_EQ (g.loopEnd, 48000.0);
}

TEST (GrainEngine, LiveGrainsWaitUntilTheRingHoldsTheirSpan)
{
    auto engine = preparedEngine();
    GrainEngine::Settings s;
    s.liveInput = true;
    s.size = 100;         // 4800 samples: span 9600 frames, so 64 + 9600 must be below the filled count
    s.density = 48000;    // try to start a grain on every sample
    for (int n = 0; n < 9700; ++n)
    {
        float l, r;
        engine->tick (0.1f, 0.1f, l, r, s);
        ASSERT_EQ (activeCount (*engine) > 0, engine->liveFilled > 9664) << "filled " << engine->liveFilled;
    }
}

TEST (GrainEngine, GrainLengthClampsSizeAndNeverDropsBelow16Samples)
{
    struct Case { double rate; float size; int length; };
    const Case cases[] = { { 48000, 5, 480 }, { 48000, 350, 16800 }, { 48000, 5000, 96000 }, { 1000, 10, 16 } };
    for (const auto& c : cases)
    {
        auto engine = preparedEngine (c.rate);
        installSine (*engine, 100, c.rate, 1.0);
        GrainEngine::Settings s;
        s.size = c.size;
        render (*engine, s, 1);
        EXPECT_EQ (engine->grain (0).length, c.length) << "size " << c.size << " at " << c.rate;
    }
}

TEST (GrainEngine, GrainsStartEveryWholeCountdownWithoutCarryingTheFraction)
{
    auto engine = sineEngine (100);
    GrainEngine::Settings s;
    s.size = 10;
    std::vector<int> starts;
    for (int n = 0; n < 10000; ++n)
    {
        float l, r;
        engine->tick (0, 0, l, r, s);
        for (int slot = 0; slot < GrainEngine::maxGrains; ++slot)
            if (engine->grain (slot).active && engine->grain (slot).age == 1)
                starts.push_back (n);
    }
    EXPECT_EQ (starts, (std::vector<int> { 0, 2667, 5334, 8001 }));

    // A closed gate holds the countdown where it is.
    const double held = engine->spawnCountdown;
    s.gate = false;
    render (*engine, s, 5000);
    EXPECT_EQ (engine->spawnCountdown, held);
}

TEST (GrainEngine, DensityAndSizeBoundTheActiveGrains)
{
    struct Case { float density, size; int maxActive; };
    const Case cases[] = {
        { 18, 350, 7 },       // 16800 / 2667 rounded up
        { 40, 100, 4 },       // spawns every 1200 samples, each lasts 4800
        { 100, 2000, 200 },
        { 1, 10, 1 },
        { 48000, 2000, 256 }, // the pool cap
    };
    for (const auto& c : cases)
    {
        auto engine = sineEngine (100, 48000, 10.0);
        GrainEngine::Settings s;
        s.density = c.density;
        s.size = c.size;
        int most = 0;
        for (int n = 0; n < 3 * 96000; ++n)
        {
            float l, r;
            engine->tick (0, 0, l, r, s);
            most = std::max (most, activeCount (*engine));
        }
        EXPECT_EQ (most, c.maxActive) << "density " << c.density << " size " << c.size;
    }
}

TEST (GrainEngine, FullPoolDropsTheSpawnAndStillRestartsTheCountdown)
{
    auto engine = sineEngine (100);
    GrainEngine::Settings s;
    s.density = 24000;  // a grain every 2 samples
    s.size = 100;
    render (*engine, s, 2 * 256);
    ASSERT_EQ (activeCount (*engine), 256);
    const int oldest = engine->grain (0).age;
    render (*engine, s, 1);  // the 257th spawn
    EXPECT_EQ (activeCount (*engine), 256);
    EXPECT_EQ (engine->grain (0).age, oldest + 1);  // nothing was stolen
    EXPECT_EQ (engine->spawnCountdown, 2.0);
}

TEST (GrainEngine, RegionFollowsTrimsEvenWhenStartIsAboveEnd)
{
    struct Case { float trimStart, trimEnd; double loopStart, loopEnd; };
    const Case cases[] = {
        { 0.0f, 1.0f, 0, 48000 },
        { 0.25f, 0.5f, 12000, 24000 },
        { 0.8f, 0.2f, 9552, 9600 },        // start pulled to end - 0.001
        { 1.0f, 1.0f, 47952, 48000 },      // start capped at 0.999
        { 0.5f, 0.5f, 23952, 24000 },
    };
    for (const auto& c : cases)
    {
        auto engine = sineEngine (480);
        GrainEngine::Settings s;
        s.trimStart = c.trimStart;
        s.trimEnd = c.trimEnd;
        s.gain = 1.0f;
        const auto out = render (*engine, s, 4000);
        const auto g = engine->grain (0);
        EXPECT_NEAR (g.loopStart, c.loopStart, 1.0) << c.trimStart << ".." << c.trimEnd;
        EXPECT_NEAR (g.loopEnd, c.loopEnd, 1.0) << c.trimStart << ".." << c.trimEnd;
        float peak = 0;
        for (float v : out)
            peak = std::max (peak, std::abs (v));
        EXPECT_GT (peak, 0.01f) << c.trimStart << ".." << c.trimEnd;
    }
}

TEST (GrainEngine, IncrementFollowsSampleRateAndPitch)
{
    struct Case { double sourceRate; float pitch, speed; double increment; };
    const Case cases[] = {
        { 44100, 0, 1, 0.91875 }, { 48000, 12, 1, 2.0 }, { 96000, -12, 1, 1.0 }, { 48000, 0, 1, 1.0 },
    };
    for (const auto& c : cases)
    {
        auto engine = sineEngine (100, c.sourceRate);
        GrainEngine::Settings s;
        s.pitch = c.pitch;
        s.scatter = 0;
        render (*engine, s, 1);
        EXPECT_DOUBLE_EQ (engine->grain (0).increment, c.increment);
        EXPECT_FLOAT_EQ (engine->grain (0).smoothing, (float) std::min (1.0, 1.0 / c.increment));
    }
}

TEST (GrainEngine, NoteRangeThatNoOctaveFitsStartsNoGrain)
{
    auto engine = sineEngine (100);
    GrainEngine::Settings s;
    s.rangeOn = true;
    s.rangeLow = 60;
    s.rangeHigh = 62;
    s.pitch = 7;  // note 55
    render (*engine, s, 20000);
    EXPECT_EQ (activeCount (*engine), 0);
    EXPECT_EQ (engine->lastOutput[0], 0.0f);
}

TEST (GrainEngine, EnvelopeTablesStartAndEndAtZero)
{
    auto engine = preparedEngine();
    for (int e = 0; e < 4; ++e)
    {
        EXPECT_NEAR (engine->envelopes[e][0], 0.0f, 1e-6f) << e;
        EXPECT_EQ (engine->envelopes[e][GrainEngine::envelopeSize], 0.0f) << e;
        EXPECT_NEAR (engine->envelopes[e][GrainEngine::envelopeSize / 2], 1.0f, 1e-6f) << e;
    }
    // The overlap factors of Hann, triangle and cloud are their mean squares; the Gaussian's
    // 0.37 is a fixed level choice (its mean square is about 0.29).
    for (int e : { 0, 2, 3 })
    {
        double meanSquare = 0;
        for (int i = 0; i < GrainEngine::envelopeSize; ++i)
            meanSquare += engine->envelopes[e][i] * engine->envelopes[e][i];
        EXPECT_NEAR (meanSquare / GrainEngine::envelopeSize, GrainEngine::overlapFactors[e], 0.001) << e;
    }
}

TEST (GrainEngine, UnpreparedEngineOutputsSilence)
{
    auto engine = std::make_unique<GrainEngine>();
    installSine (*engine, 480, 48000, 1.0);
    GrainEngine::Settings s;
    const auto out = render (*engine, s, 5000);
    for (float v : out)
        ASSERT_EQ (v, 0.0f);
    EXPECT_EQ (engine->liveFilled, 0u);
}

TEST (GrainEngine, SameSeedReplaysTheSameOutput)
{
    GrainEngine::Settings s;
    s.pitchScatter = 5;
    s.reverse = 0.5f;
    s.scatter = 0.8f;
    s.density = 60;
    const auto run = [&] (uint32_t seed)
    {
        auto engine = sineEngine (333, 48000, 2.0);
        engine->reseed (seed);
        return render (*engine, s, 30000);
    };
    EXPECT_EQ (run (77), run (77));
    EXPECT_NE (run (77), run (78));
    EXPECT_EQ (run (0), run (1));  // seed 0 acts as 1
}

TEST (GrainEngine, ExchangeSampleHandsBackTheOldDataAndEasesOutTheLastValue)
{
    auto engine = sineEngine (480);
    GrainEngine::Settings s;
    s.gain = 1.0f;
    render (*engine, s, 10000);
    const float last = engine->lastOutput[0];
    ASSERT_NE (last, 0.0f);

    std::vector<float> left, right;  // empty: the engine falls silent
    engine->exchangeSample (left, right, 44100);
    EXPECT_EQ (left.size(), 48000u);
    EXPECT_EQ (right.size(), 48000u);
    EXPECT_EQ (activeCount (*engine), 0);
    EXPECT_EQ (engine->sampleRate, 44100.0);
    EXPECT_EQ (engine->spawnCountdown, 0.0);

    float l, r;
    engine->tick (0, 0, l, r, s);
    EXPECT_EQ (l, last);
    engine->tick (0, 0, l, r, s);
    EXPECT_FLOAT_EQ (l, last * 0.995f);
    for (int n = 0; n < 20000; ++n)
        engine->tick (0, 0, l, r, s);
    EXPECT_EQ (l, 0.0f);  // flushed, not left decaying into denormals

    // An offset on one side alone eases out the same way.
    engine->declick[1] = 0.25f;
    engine->tick (0, 0, l, r, s);
    EXPECT_EQ (l, 0.0f);
    EXPECT_EQ (r, 0.25f);
    engine->tick (0, 0, l, r, s);
    EXPECT_FLOAT_EQ (r, 0.25f * 0.995f);
    for (int n = 0; n < 20000; ++n)
        engine->tick (0, 0, l, r, s);
    EXPECT_EQ (r, 0.0f);
}

TEST (GrainEngine, OutputStaysFiniteAndBoundedUnderHostileSettings)
{
    struct Case
    {
        const char* name;
        std::function<void (GrainEngine::Settings&)> adjust;
        float inputScale;
        float bound;
    };
    const Case cases[] = {
        { "defaults", [] (auto&) {}, 1, 4 },
        { "dense long scattered", [] (auto& s) { s.density = 100; s.size = 2000; s.scatter = 1; s.pitchScatter = 12; s.reverse = 0.5f; }, 1, 16 },
        { "tiny region fast reads", [] (auto& s) { s.trimStart = 0.5f; s.trimEnd = 0.5f; s.pitch = 48; s.density = 200; }, 1, 16 },
        { "out of range fields", [] (auto& s) { s.spread = 3; s.envelope = 9; s.speed = 4; s.position = -2; s.velocity = 2; }, 1, 16 },
        { "negative envelope and speed", [] (auto& s) { s.envelope = -3; s.speed = -1; s.size = 0; s.density = 0; }, 1, 16 },
        { "live noise", [] (auto& s) { s.liveInput = true; s.density = 100; s.pitchScatter = 24; s.reverse = 0.5f; }, 1, 16 },
        { "live huge input", [] (auto& s) { s.liveInput = true; s.density = 100; s.size = 2000; }, 1.0e6f, 1.6e7f },
    };

    for (const auto& c : cases)
    {
        auto engine = sineEngine (220, 48000, 2.0);
        GrainEngine::Settings s;
        s.gain = 1.0f;
        c.adjust (s);
        uint32_t noise = 99;
        float peak = 0;
        for (int n = 0; n < 96000; ++n)
        {
            noise ^= noise << 13; noise ^= noise >> 17; noise ^= noise << 5;
            const float in = c.inputScale * ((float) (noise >> 8) / 8388608.0f - 1.0f);
            float l, r;
            engine->tick (in, -in, l, r, s);
            ASSERT_TRUE (std::isfinite (l) && std::isfinite (r)) << c.name << " at " << n;
            peak = std::max ({ peak, std::abs (l), std::abs (r) });
        }
        EXPECT_LT (peak, c.bound) << c.name;
    }
}

TEST (GrainEngine, NonFiniteLiveInputIsRecordedAsSilence)
{
    auto engine = preparedEngine();
    GrainEngine::Settings s;
    s.liveInput = true;
    for (int n = 0; n < 96000; ++n)
    {
        const float in = n % 3 == 0 ? NAN : (n % 3 == 1 ? INFINITY : 0.5f);
        float l, r;
        engine->tick (in, in, l, r, s);
        ASSERT_TRUE (std::isfinite (l) && std::isfinite (r)) << n;
    }
}

TEST (GrainEngine, PublishedPositionsTakeTheFirst32ActiveSlots)
{
    auto engine = sineEngine (100);
    float positions[32];
    EXPECT_EQ (engine->grainPositions (positions, 32), 0);
    for (float p : positions)
        EXPECT_EQ (p, -1.0f);

    GrainEngine::Settings s;
    s.density = 4800;
    s.size = 100;
    render (*engine, s, 400);
    EXPECT_EQ (engine->grainPositions (positions, 32), 40);
    for (int i = 0; i < 32; ++i)
        EXPECT_FLOAT_EQ (positions[i], (float) (engine->grain (i).position / 48000.0)) << i;
}

TEST (GrainEngine, TickSpawnAndExchangeNeverAllocate)
{
    auto engine = sineEngine (220);
    auto left = sine (330, 44100, 1.0);
    auto right = left;
    GrainEngine::Settings s;
    s.density = 100;
    s.size = 2000;
    s.reverse = 0.5f;
    s.pitchScatter = 12;
    const auto run = [&] (int samples)
    {
        for (int n = 0; n < samples; ++n)
        {
            float l, r;
            engine->tick (0.1f, -0.1f, l, r, s);
        }
    };

    AllocationCounter counter;
    run (48000);
    engine->exchangeSample (left, right, 44100);
    run (48000);
    s.liveInput = true;
    run (96000);
    EXPECT_EQ (counter.count(), 0u);
}

// With the grain layer's designer fully in, a grain over a 500 Hz sample sounds the designer's
// sine at the grain's pitch (note 48 + 7 = 55, 196 Hz) and nothing of the sample.
TEST (GrainEngine, DesignerVoiceSoundsAtTheGrainsPitch)
{
    SynthDesigner::Settings designer;
    designer.enabled = true;
    designer.oscillators[0].shape = SynthDesigner::sine;
    designer.oscillators[0].level = 1.0f;
    SynthDesigner::Runtime runtime;
    runtime.prepare (48000.0);
    runtime.configure (designer);
    runtime.settle();

    auto engine = sineEngine (500.0);
    GrainEngine::Settings s;
    s.designer = &runtime;
    s.pitch = 7.0f;
    s.sampleNote = 48;
    s.size = 2000.0f;
    s.density = 1.0f;
    s.scatter = 0.0f;
    s.spread = 0.0f;
    const auto out = render (*engine, s, 48000);

    const double grain = 440.0 * std::exp2 ((55.0 - 69.0) / 12.0);
    const auto at = [&] (double hz) { return std::abs (SignalProbe::phasorOf (out, hz, 48000.0, 24000)); };
    EXPECT_GT (at (grain), 0.1);
    EXPECT_LT (at (500.0), 1.0e-2 * at (grain));
    EXPECT_LT (at (500.0 * std::exp2 (7.0 / 12.0)), 1.0e-2 * at (grain));

    // Half the share: both sounds, the sample's at its shifted pitch.
    runtime.mix = 0.5f;
    auto half = sineEngine (500.0);
    const auto mixed = render (*half, s, 48000);
    EXPECT_GT (std::abs (SignalProbe::phasorOf (mixed, 500.0 * std::exp2 (7.0 / 12.0), 48000.0, 24000)), 0.05);
    EXPECT_GT (std::abs (SignalProbe::phasorOf (mixed, grain, 48000.0, 24000)), 0.05);
}

// Designer grains eight at a time against one by one: many grains over the whole range of
// pitches, four oscillators of different shapes, at a partial designer share and at a full one
// (within rounding: the two forms may round a level choice differently at its exact edge);
// and a full share, where the grains' own sound is never read, against the blend just below it.
TEST (GrainEngine, DesignerGrainsEightAtATimeAgreeWithOneByOne)
{
    SynthDesigner::Settings designer;
    designer.enabled = true;
    const int shapes[4] = { SynthDesigner::supersaw, SynthDesigner::fm, SynthDesigner::wavetable, SynthDesigner::ring };
    for (int i = 0; i < 4; ++i)
    {
        designer.oscillators[i].shape = shapes[i];
        designer.oscillators[i].level = 0.25f;
        designer.oscillators[i].octave = i - 1;
        designer.oscillators[i].pan = 0.3f * (float) i - 0.5f;
    }
    designer.motionDepth = 0.6f;

    GrainEngine::Settings s;
    s.density = 100.0f;
    s.size = 400.0f;
    s.pitchScatter = 36.0f;
    s.reverse = 0.3f;

    const bool wide = GrainEngine::wideRendering;
    auto play = [&] (bool eightAtATime, float share)
    {
        SynthDesigner::Runtime runtime;
        runtime.prepare (48000.0);
        runtime.configure (designer);
        runtime.settle();
        runtime.mix = runtime.mixTarget = share;
        s.designer = &runtime;
        GrainEngine::wideRendering = wide && eightAtATime;
        auto engine = sineEngine (330.0);
        std::vector<float> out;
        for (int n = 0; n < 24000; ++n)
        {
            runtime.advance();  // the scan moves the wavetable position
            float l = 0, r = 0;
            engine->tick (0.0f, 0.0f, l, r, s);
            out.push_back (l);
            out.push_back (r);
        }
        GrainEngine::wideRendering = wide;
        return out;
    };
    auto expectClose = [] (const std::vector<float>& a, const std::vector<float>& b, const char* what)
    {
        float peak = 0.0f, worst = 0.0f;
        for (size_t i = 0; i < a.size(); ++i)
        {
            peak = std::max (peak, std::abs (b[i]));
            worst = std::max (worst, std::abs (a[i] - b[i]));
        }
        EXPECT_GT (peak, 0.1f) << what;
        EXPECT_LT (worst, 1.0e-5f * peak) << what;
    };

    expectClose (play (true, 0.7f), play (false, 0.7f), "eight at a time, share 0.7");
    const auto full = play (true, 1.0f);
    expectClose (full, play (false, 1.0f), "eight at a time, full share");
    const float justBelow = std::nextafter (1.0f, 0.0f);
    expectClose (full, play (true, justBelow), "full share against the blend, eight at a time");
    expectClose (play (false, 1.0f), play (false, justBelow), "full share against the blend, one by one");
}

// An idle block (no grain sounding or starting) records its whole input at once: the ring, its
// write head, its fill and the gain's glide end exactly where the block's ticks leave them,
// across the ring's end, with non-finite input and under freeze.
TEST (GrainEngine, IdleBlockRecordsTheRingAsItsTicksWould)
{
    struct Case { int before; bool freeze; uint64_t write; uint64_t filled; };
    // A 48000-frame ring at 4 kHz: 47950 + 128 frames wrap to 78; frozen, nothing moves.
    for (const Case c : { Case { 0, false, 128, 128 }, Case { 47950, false, 78, 48000 }, Case { 47950, true, 47950, 47950 } })
    {
        auto ticked = preparedEngine (4000.0);
        auto recorded = preparedEngine (4000.0);
        GrainEngine::Settings s;
        s.gate = false;
        s.gain = 0.7f;
        const std::vector<float> earlier ((size_t) c.before, 0.25f);
        render (*ticked, s, c.before, &earlier);
        render (*recorded, s, c.before, &earlier);
        ASSERT_TRUE (recorded->isIdle());

        s.freeze = c.freeze;
        s.gain = 0.3f;  // the gain glides through the block
        std::vector<float> left (128), right (128);
        for (int n = 0; n < 128; ++n)
        {
            left[(size_t) n] = n == 5 ? NAN : 0.001f * (float) n;
            right[(size_t) n] = n == 90 ? INFINITY : -0.002f * (float) n;
        }
        for (int n = 0; n < 128; ++n)
        {
            float l, r;
            ticked->tick (left[(size_t) n], right[(size_t) n], l, r, s);
            ASSERT_EQ (l, 0.0f);
        }
        recorded->recordBlock (left.data(), right.data(), 128, s);
        for (int n = 0; n < 128; ++n)
            recorded->idleTick (s);

        EXPECT_EQ (recorded->liveWrite, c.write) << c.before;
        EXPECT_EQ (recorded->liveFilled, c.filled) << c.before;
        EXPECT_EQ (ticked->liveWrite, c.write) << c.before;
        EXPECT_TRUE (recorded->liveLeft == ticked->liveLeft) << c.before;
        EXPECT_TRUE (recorded->liveRight == ticked->liveRight) << c.before;
        EXPECT_EQ (recorded->gain, ticked->gain) << c.before;
        EXPECT_NE (recorded->gain, 0.0f);
    }
}

// Ticks inside announced blocks render the grains ahead up to the block's end; ticks without a
// block render each sample by itself. Sessions that start grains inside runs and end them there
// (16-sample grains, a slot freed and taken again within one run), fill the pool, loop a short
// region through its seam, read reversed and fast, move density and position every sample, shut
// the gate, glide the speed and read the live ring (also where its write head overtakes slowed
// grains), and blend in designer voices (at a partial share, alone over a looping region, and
// with the share gliding in some blocks), through blocks of every size.
TEST (GrainEngine, GrainsRenderedAheadInABlockKeepEveryBit)
{
    struct Case
    {
        const char* name;
        GrainEngine::Settings settings;
        bool moving = false;     // density and position move every sample, the gate opens and shuts
        bool gliding = false;    // the speed glides inside some blocks
        bool live = false;       // some blocks start live grains
        int least = 3;           // grains sounding at once at some block's end, at least
        double rate = 48000.0;
        int seconds = 2;
        float share = 0.0f;      // the designer voices' share; above 0 they render in runs of their own
        bool shareGlides = false;  // the share glides inside some blocks
    };
    GrainEngine::Settings plain;
    plain.density = 18.0f;
    plain.size = 350.0f;
    plain.pitchScatter = 0.1f;
    auto tiny = plain;           // at 1600 Hz: grains of 16 samples, one started every 10 or 11
    tiny.size = 10.0f;
    tiny.density = 150.0f;
    tiny.reverse = 0.5f;
    tiny.pitchScatter = 12.0f;
    auto full = plain;           // more grains asked for than the pool holds
    full.size = 2000.0f;
    full.density = 300.0f;
    full.pitchScatter = 24.0f;
    full.envelope = 3;
    auto seam = plain;           // 48 frames of region: every grain wraps and cross-fades
    seam.trimStart = 0.5f;
    seam.trimEnd = 0.501f;
    seam.size = 120.0f;
    seam.density = 90.0f;
    seam.reverse = 0.5f;
    seam.envelope = 2;
    seam.freeze = true;
    auto oldest = plain;         // slowed grains from the oldest audio of a full ring: the write head overtakes them
    oldest.position = 1.0f;
    oldest.scatter = 0.0f;
    oldest.pitch = -12.0f;
    oldest.density = 40.0f;
    const Case cases[] = { { "plain", plain }, { "tiny", tiny, false, false, false, 2, 1600.0 },
                           { "full pool", full, false, false, false, GrainEngine::maxGrains }, { "seam", seam },
                           { "moving", full, true }, { "gliding", plain, false, true }, { "live", plain, true, false, true },
                           { "live, full ring", oldest, false, false, true, 3, 4000.0, 20 },
                           { "designer blended", full, false, false, false, 3, 48000.0, 1, 0.6f },
                           { "designer alone", seam, false, false, false, 3, 48000.0, 1, 1.0f },
                           { "designer gliding, live", plain, true, true, true, 3, 48000.0, 1, 0.8f, true } };
    const int blockSizes[] = { 128, 1, 37, 512, 64, 3, 200, 2, 16, 33 };

    // Four oscillators of different shapes with the scan moving their positions.
    SynthDesigner::Settings designer;
    designer.enabled = true;
    const int shapes[4] = { SynthDesigner::supersaw, SynthDesigner::fm, SynthDesigner::wavetable, SynthDesigner::ring };
    for (int i = 0; i < 4; ++i)
    {
        designer.oscillators[i].shape = shapes[i];
        designer.oscillators[i].level = 0.25f;
        designer.oscillators[i].octave = i - 1;
    }
    designer.motionDepth = 0.6f;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto inBlocks = preparedEngine (c.rate);
        auto bySample = preparedEngine (c.rate);
        installSine (*inBlocks, 330.0, 48000.0, 1.0);
        installSine (*bySample, 330.0, 48000.0, 1.0);
        auto s = c.settings;
        // The engine in blocks knows its sample in the block (its designer voices render in runs);
        // the one sample at a time renders them sample by sample too.
        SynthDesigner::Runtime runtime;
        runtime.prepare (c.rate);
        runtime.configure (designer);
        runtime.settle();
        runtime.mix = runtime.mixTarget = c.share;
        int inBlock = 0;
        if (c.share > 0.0f)
        {
            s.designer = &runtime;
            s.sampleInBlock = &inBlock;
        }
        int n = 0, block = 0, most = 0;
        while (n < (int) c.rate * c.seconds)
        {
            const int size = blockSizes[block++ % std::size (blockSizes)];
            // The speed holds unless this block glides it; live grains start in every third block.
            const bool glides = c.gliding && block % 2 == 0;
            s.speedHolds = ! glides;
            s.liveInput = c.live && block % 3 == 0;
            s.blockSamples = size;
            if (c.shareGlides && block % 4 == 0)
                runtime.mixTarget = runtime.mixTarget == c.share ? 0.5f * c.share : c.share;
            inBlocks->beginBlock (size);
            for (int i = 0; i < size; ++i, ++n)
            {
                inBlock = i;
                runtime.advance();
                if (glides)
                    s.speed += (0.125f - s.speed) * 0.001f;
                if (c.moving)
                {
                    s.density = 40.0f + 30.0f * (float) std::sin (0.0005 * n);
                    s.position = 0.5f + 0.4f * (float) std::sin (0.00031 * n);
                    s.gate = (n / 700) % 4 != 3;
                }
                const float in = 0.3f * (float) std::sin (0.01 * n);
                float l1, r1, l2, r2;
                auto plainSettings = s;
                plainSettings.sampleInBlock = nullptr;
                inBlocks->tick (in, in, l1, r1, s);
                bySample->tick (in, in, l2, r2, plainSettings);
                ASSERT_EQ (std::memcmp (&l1, &l2, sizeof (float)), 0) << "sample " << n;
                ASSERT_EQ (std::memcmp (&r1, &r2, sizeof (float)), 0) << "sample " << n;
            }
            // Between blocks every slot is where sample by sample rendering left it.
            for (int slot = 0; slot < GrainEngine::maxGrains; ++slot)
            {
                const auto a = inBlocks->grain (slot), b = bySample->grain (slot);
                ASSERT_EQ (a.active, b.active) << "slot " << slot << ", sample " << n;
                if (! a.active)
                    continue;
                ASSERT_EQ (a.position, b.position) << "slot " << slot << ", sample " << n;
                ASSERT_EQ (a.age, b.age) << "slot " << slot << ", sample " << n;
                ASSERT_EQ (std::memcmp (a.filtered, b.filtered, sizeof (a.filtered)), 0) << "slot " << slot << ", sample " << n;
            }
            most = std::max (most, activeCount (*inBlocks));
        }
        EXPECT_GE (most, c.least);
    }
}
