// The designer's wavetables, runtime, voice shapes and impact pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "engine/DesignerRuns.h"
#include "engine/SynthDesigner.h"

namespace
{
using SD = SynthDesigner;
using Tables = SD::Tables;

// A runtime at 48 kHz playing one oscillator at full level, settled at its settings.
SD::Runtime playing (const SD::OscillatorSettings& osc, double sampleRate = 48000.0)
{
    SD::Settings s;
    s.enabled = true;
    s.oscillators[0] = osc;
    SD::Runtime r;
    r.prepare (sampleRate);
    r.configure (s);
    r.settle();
    return r;
}

SD::OscillatorSettings oscillator (int shape, float level = 1.0f)
{
    SD::OscillatorSettings o;
    o.shape = shape;
    o.level = level;
    return o;
}

// Largest magnitude (Blackman-Harris window) in bins at or above `fromHz`, relative to the
// largest magnitude anywhere.
double topBandRelative (const std::vector<float>& x, double sampleRate, double fromHz)
{
    const size_t n = x.size();
    const double pi = 3.14159265358979323846;
    std::vector<double> w (n);
    for (size_t i = 0; i < n; ++i)
    {
        const double t = 2.0 * pi * (double) i / (double) n;
        w[i] = x[i] * (0.35875 - 0.48829 * std::cos (t) + 0.14128 * std::cos (2 * t) - 0.01168 * std::cos (3 * t));
    }
    double peak = 0.0, top = 0.0;
    for (size_t k = 1; k < n / 2; ++k)
    {
        double re = 0.0, im = 0.0;
        const double step = 2.0 * pi * (double) k / (double) n;
        for (size_t i = 0; i < n; ++i)
        {
            re += w[i] * std::cos (step * (double) i);
            im += w[i] * std::sin (step * (double) i);
        }
        const double m = std::sqrt (re * re + im * im);
        peak = std::max (peak, m);
        if ((double) k * sampleRate / (double) n >= fromHz)
            top = std::max (top, m);
    }
    return peak > 0.0 ? top / peak : 0.0;  // a shape faded to silence has nothing up there either
}
}

TEST (DesignerTables, OneSetForEveryCallerEvenWhenTwoThreadsAskFirst)
{
    const Tables* seen[2] {};
    std::thread a ([&] { seen[0] = &Tables::get(); });
    std::thread b ([&] { seen[1] = &Tables::get(); });
    a.join();
    b.join();
    EXPECT_EQ (seen[0], seen[1]);
    EXPECT_EQ (seen[0], &Tables::get());

    // A second construction gives the same bits: nothing depends on time or thread.
    auto again = std::make_unique<Tables>();
    EXPECT_EQ (0, std::memcmp (again->samples, seen[0]->samples, sizeof (again->samples)));
}

TEST (DesignerTables, GuardSamplesPureSinesAndFixedFrames)
{
    const auto& t = Tables::get();
    for (int b = 0; b < Tables::numTableBanks; ++b)
        for (int f = 0; f < Tables::numFrames; ++f)
            for (int l = 0; l < Tables::numLevels; ++l)
                ASSERT_EQ (t.samples[b][f][l][Tables::size], t.samples[b][f][l][0]) << b << " " << f << " " << l;

    // Morph 0 of the saw and the sub bank is the fundamental alone, peaking at 0.95.
    for (int b : { 0, 5 })
        for (int l = 0; l < Tables::numLevels; ++l)
        {
            EXPECT_FLOAT_EQ (t.samples[b][0][l][256], 0.95f);
            for (int k = 0; k < Tables::size; k += 37)
                EXPECT_NEAR (t.samples[b][0][l][k], 0.95 * std::sin (2.0 * M_PI * k / 1024.0), 2.0e-6);
        }

    // The triangle is the same in every frame, so its position does nothing.
    for (float phase : { 0.1f, 0.37f, 0.8f })
        EXPECT_EQ (t.read (Tables::triangleBank, 0.0f, phase, 0.001f), t.read (Tables::triangleBank, 0.6f, phase, 0.001f));

    // Duty 0.05 and 0.95 mirror each other: the same peak.
    const auto peakOf = [&] (int frame)
    {
        float p = 0.0f;
        for (int k = 0; k < Tables::size; ++k)
            p = std::max (p, std::abs (t.samples[1][frame][6][k]));
        return p;
    };
    EXPECT_NEAR (peakOf (0), peakOf (7), 1.0e-5f);

    // The formant bank's late frames stay below 1 before scaling: scaled by 0.95, not raised.
    float formantPeak = 0.0f;
    for (int l = 0; l < Tables::numLevels; ++l)
        for (int k = 0; k < Tables::size; ++k)
            formantPeak = std::max (formantPeak, std::abs (t.samples[4][7][l][k]));
    EXPECT_LT (formantPeak, 0.95f * 0.999f);
}

TEST (DesignerTables, ReadPicksTheLevelByIncrement)
{
    const auto& t = Tables::get();
    const float phase = 0.3f;  // x = 307.2, between samples 307 and 308
    const auto level = [&] (int l)
    {
        const float* s = t.samples[0][7][l];
        return s[307] + (s[308] - s[307]) * (phase * 1024.0f - 307.0f);
    };
    struct Case { float increment; float expected; };
    const Case cases[] = {
        { 0.3f, level (0) },                 // above a quarter of the rate: the fundamental alone
        { 0.45f / 64.0f, level (5) },        // level 6 with no share yet
        { 0.0035f, level (6) },              // all 64 harmonics fit
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (t.read (0, 1.0f, phase, c.increment), c.expected) << c.increment;

    // Between: level 2 blended with level 1 by u = 0.45 / inc / 4 - 1.
    const float inc = 0.075f;  // u = 0.5
    EXPECT_NEAR (t.read (0, 1.0f, phase, inc), 0.5f * level (2) + 0.5f * level (1), 1.0e-6f);

    // Positions outside 0..1 read the end frames.
    EXPECT_EQ (t.read (2, -0.5f, phase, 0.001f), t.read (2, 0.0f, phase, 0.001f));
    EXPECT_EQ (t.read (2, 1.5f, phase, 0.001f), t.read (2, 1.0f, phase, 0.001f));
}

TEST (DesignerRuntime, ConfigureNormalisesPansAndDetunes)
{
    struct Case { float pan, detune; int octave; float tune, fine; float left, right, factor, pitch; };
    const Case cases[] = {
        { -1.0f, 12.0f, 0, 0.0f, 0.0f, 1.4142135f, 0.0f, 1.0069556f, 1.0f },
        { 0.0f, 30.0f, 1, 0.0f, 0.0f, 1.0f, 1.0f, 1.0174797f, 2.0f },
        { 1.0f, 45.0f, 0, 1.0f, 0.0f, 0.0f, 1.4142135f, 1.0174797f, 1.0594631f },
        { -3.0f, -4.0f, 0, 0.0f, 100.0f, 1.4142135f, 0.0f, 1.0f, 1.0594631f },
    };
    for (const auto& c : cases)
    {
        SD::Settings s;
        auto& o = s.oscillators[0];
        o.pan = c.pan;
        o.detune = c.detune;
        o.octave = c.octave;
        o.tune = c.tune;
        o.fine = c.fine;
        SD::Runtime r;
        r.prepare (48000.0);
        r.configure (s);
        EXPECT_NEAR (r.target[0].panLeft, c.left, 1.0e-6f);
        EXPECT_NEAR (r.target[0].panRight, c.right, 1.0e-6f);
        EXPECT_NEAR (r.target[0].detune, c.factor, 1.0e-6f);
        EXPECT_NEAR (r.target[0].pitch, c.pitch, 1.0e-5f);
    }

    // Levels are divided by their sum only when it passes 1.
    SD::Settings loud, soft;
    for (auto& o : loud.oscillators)
        o.level = 1.0f;
    soft.oscillators[0].level = 0.3f;
    soft.oscillators[1].level = 0.2f;
    SD::Runtime r;
    r.prepare (48000.0);
    r.configure (loud);
    for (const auto& t : r.target)
        EXPECT_FLOAT_EQ (t.level, 0.25f);
    r.configure (soft);
    EXPECT_FLOAT_EQ (r.target[0].level, 0.3f);
    EXPECT_FLOAT_EQ (r.target[1].level, 0.2f);
}

TEST (DesignerRuntime, LayerFadesWithTwentyFiveMillisecondsAndThenRests)
{
    SD::Runtime r;
    r.prepare (48000.0);
    SD::Settings s;
    s.enabled = true;
    s.oscillators[0].level = 0.5f;
    r.configure (s);
    // A silent layer takes its targets at once.
    EXPECT_FLOAT_EQ (r.current[0].level, 0.5f);

    for (int n = 0; n < 1200; ++n)  // one time constant
        r.advance();
    EXPECT_NEAR (r.mix, 1.0 - std::exp (-1.0), 1.0e-3);
    // Twenty time constants later the share reads exactly full (a single-precision glide alone
    // stops about 4e-5 short of it).
    for (int n = 0; n < 20 * 1200; ++n)
        r.advance();
    EXPECT_EQ (r.mix, 1.0f);

    // A change while sounding glides: the shape passes through its neighbours.
    s.oscillators[0].shape = SD::fm;
    s.oscillators[0].tune = 7.0f;
    s.oscillators[1].level = 0.3f;
    s.motionDepth = 0.4f;
    r.configure (s);
    r.advance();
    EXPECT_GT (r.current[0].shape, 4.0f);
    EXPECT_LT (r.current[0].shape, 9.0f);
    // Every glide lands exactly on its target.
    for (int n = 0; n < 48000; ++n)
        r.advance();
    for (int i = 0; i < SD::numOscillators; ++i)
        EXPECT_EQ (std::memcmp (&r.current[i], &r.target[i], sizeof (SD::Oscillator)), 0) << "oscillator " << i;
    EXPECT_EQ (r.motionDepth, 0.4f);

    s.enabled = false;
    r.configure (s);
    int samples = 0;
    while (! r.resting() && samples < 48000)
    {
        r.advance();
        ++samples;
    }
    // Within 0.00001 of 0 after ln(0.6 / 0.00001) time constants, about 0.27 to 0.29 s.
    EXPECT_GT (samples, (int) (0.25 * 48000));
    EXPECT_LT (samples, (int) (0.30 * 48000));
    EXPECT_EQ (r.mix, 0.0f);

    // A resting runtime does not move.
    const float phase = r.motionPhase;
    r.advance();
    EXPECT_EQ (r.motionPhase, phase);
}

TEST (DesignerRuntime, ScanSweepsThePosition)
{
    SD::Settings s;
    s.enabled = true;
    s.motionDepth = 1.0f;
    s.motionRate = 1.0f;
    s.oscillators[0].position = 0.45f;
    s.oscillators[0].level = 0.5f;  // a sounding WAVETABLE oscillator: only such a one reads its position
    SD::Runtime r;
    r.prepare (48000.0);
    r.configure (s);
    r.settle();
    float lo = 1.0f, hi = 0.0f;
    for (int n = 0; n < 48000; ++n)
    {
        r.advance();
        lo = std::min (lo, r.modulatedPosition[0]);
        hi = std::max (hi, r.modulatedPosition[0]);
    }
    EXPECT_EQ (lo, 0.0f);
    EXPECT_NEAR (hi, 0.95f, 1.0e-4f);
}

TEST (DesignerVoice, OneCycleAtTheDrawingPitchIsExactAndRepeatable)
{
    for (int shape = 0; shape < SD::numShapes; ++shape)
    {
        auto r = playing (oscillator (shape));
        std::vector<float> first, second;
        for (auto* out : { &first, &second })
        {
            SD::Voice v;
            for (int n = 0; n < 256; ++n)
                out->push_back (v.tick (187.5f, r).left);
            EXPECT_EQ (v.phase[0], 0.0f) << shape;  // 256 steps of 2^-8: exactly one cycle
        }
        EXPECT_EQ (first, second) << shape;
        float peak = 0.0f;
        for (float x : first)
            peak = std::max (peak, std::abs (x));
        EXPECT_GT (peak, 0.3f) << shape;
        EXPECT_LE (peak, 1.0f) << shape;
    }
}

TEST (DesignerVoice, ShapeValuesAtKnownPoints)
{
    const auto& t = Tables::get();
    // SINE is 0.95 sine; FM with warp 0 is a pure sine too: the mean of now and half a
    // sample earlier, 0.95 cos(pi inc / 2) sin(2 pi (phase - inc / 4)).
    for (int shape : { (int) SD::sine, (int) SD::fm })
    {
        auto o = oscillator (shape);
        o.warp = 0.0f;
        auto r = playing (o);
        SD::Voice v;
        const double inc = 440.0 / 48000.0;
        const double delay = shape == SD::fm ? inc / 4.0 : 0.0;
        const double amplitude = shape == SD::fm ? 0.95 * std::cos (M_PI * inc / 2.0) : 0.95;
        for (int n = 0; n < 100; ++n)
        {
            const float out = v.tick (440.0f, r).left;
            EXPECT_NEAR (out, amplitude * std::sin (2.0 * M_PI * (v.phase[0] - delay)), 1.0e-4) << shape;
        }
    }

    // RING at ratio 1 from equal phases: 0.5 - 0.5 fade(2 inc) cos(4 pi phase).
    {
        auto o = oscillator (SD::ring);
        o.ratio = 1.0f;
        auto r = playing (o);
        SD::Voice v;
        for (int n = 0; n < 100; ++n)
        {
            const float out = v.tick (1000.0f, r).left;
            EXPECT_NEAR (out, 0.5 - 0.5 * std::cos (4.0 * M_PI * v.phase[0]), 1.0e-4);
        }
    }

    // PULSE at width 0.5 reads the pulse bank halfway between frames 3 and 4.
    {
        auto r = playing (oscillator (SD::pulse));
        SD::Voice v;
        const float out = v.tick (100.0f, r).left;
        const float inc = 100.0f / 48000.0f;
        EXPECT_FLOAT_EQ (out, t.read (1, 0.5f, v.phase[0], inc));
        const float a = t.read (1, 3.0f / 7.0f, v.phase[0], inc), b = t.read (1, 4.0f / 7.0f, v.phase[0], inc);
        EXPECT_NEAR (out, 0.5f * (a + b), 1.0e-5f);
    }

    // Halfway through a shape change the value is the mean of both shapes.
    {
        auto r = playing (oscillator (SD::wavetable));
        SD::Voice v, w4, w5;
        r.current[0].shape = 4.5f;
        const float out = v.tick (220.0f, r).left;
        r.current[0].shape = 4.0f;
        const float four = w4.tick (220.0f, r).left;
        r.current[0].shape = 5.0f;
        const float five = w5.tick (220.0f, r).left;
        EXPECT_NEAR (out, 0.5f * (four + five), 1.0e-6f);
    }
}

TEST (DesignerVoice, SilenceAtZeroFrequencyAndNearTheTopOfTheBand)
{
    auto r = playing (oscillator (SD::saw));
    SD::Voice v;
    v.start();
    const SD::Voice before = v;
    const auto out = v.tick (0.0f, r);
    EXPECT_EQ (out.left, 0.0f);
    EXPECT_EQ (out.right, 0.0f);
    EXPECT_EQ (0, std::memcmp (&before, &v, sizeof v));

    // 22 kHz at 48 kHz: increment 0.458, silent, but the phases still move.
    const auto high = v.tick (22000.0f, r);
    EXPECT_EQ (high.left, 0.0f);
    EXPECT_NE (v.phase[1], before.phase[1]);
}

TEST (DesignerVoice, EveryShapeStaysBelowTheTopOfTheBand)
{
    constexpr double rate = 48000.0;
    constexpr int n = 4096;
    // Two pitches: one with six harmonics below 0.45 of the rate, one with only the fundamental.
    for (double bin : { 293.0, 1000.0 })
    {
        const float frequency = (float) (rate * bin / n);
        for (int shape = 0; shape < SD::numShapes; ++shape)
        {
            auto o = oscillator (shape);
            o.ratio = shape == SD::ring ? 3.0f : 2.0f;
            o.warp = 1.0f;
            auto r = playing (o);
            SD::Voice v;
            v.start();
            std::vector<float> x;
            for (int i = 0; i < n; ++i)
                x.push_back (v.tick (frequency, r).left);
            const double top = topBandRelative (x, rate, 0.45 * rate);
            EXPECT_LT (20.0 * std::log10 (std::max (top, 1.0e-30)), -60.0) << "shape " << shape << " at " << frequency << " Hz";
        }
    }
}

// Eight voices a vector lane each against the voice-by-voice form: every shape, a shape and a
// bank morph, every table level from a low note up past 0.45 of the rate, a lane at 0 Hz and a
// lane left out, which keep their phases.
TEST (DesignerVoice, EightLanesAgreeWithVoiceByVoice)
{
    const float frequencies[8] = { 30.0f, 187.5f, 0.0f, 700.0f, 2500.0f, 6100.0f, 11000.0f, 21900.0f };
    const int lanes = 0xff & ~(1 << 6);  // lane 6 is left out
    struct Case { float shape, bank; };
    std::vector<Case> cases;
    for (int shape = 0; shape < SD::numShapes; ++shape)
        cases.push_back ({ (float) shape, 2.0f });
    cases.push_back ({ 4.5f, 1.25f });  // WAVETABLE toward SUPERSAW, between two banks
    cases.push_back ({ 7.3f, 0.0f });   // ORGAN toward WAVEFOLD

    const bool wide = SD::wideVoices;
    for (const auto& c : cases)
    {
        SD::OscillatorSettings o = oscillator ((int) c.shape, 0.6f);
        o.ratio = 1.5f;
        o.warp = 0.7f;
        o.width = 0.3f;
        o.position = 0.6f;
        o.detune = 25.0f;
        o.pan = -0.4f;
        auto r = playing (o);
        r.current[0].shape = c.shape;
        r.current[0].bank = c.bank;
        r.current[1] = r.current[0];  // a second oscillator an octave and a fifth up
        r.current[1].pitch = 3.0f;
        r.current[1].panLeft = 0.5f;

        // Field f of lane v at columns[f * 8 + v].
        std::vector<float> columns (SD::Voice::numFields * 8);
        SD::Voice voices[8];
        for (int v = 0; v < 8; ++v)
        {
            voices[v].start();
            for (int f = 0; f < SD::Voice::numFields; ++f)
                columns[(size_t) (f * 8 + v)] = voices[v].field (f) + 0.01f * (float) v;
        }
        for (int v = 0; v < 8; ++v)
            for (int f = 0; f < SD::Voice::numFields; ++f)
                voices[v].field (f) = columns[(size_t) (f * 8 + v)];
        const float untouched = columns[6];
        // Lone voices through the lanes, with their memos of level choices, at lane 4's pitch
        // and at lane 0's low one, where every read takes the richest level alone.
        SD::Voice single = voices[4], low = voices[0];
        std::vector<float> memo (SD::levelFields, 0.0f), lowMemo (SD::levelFields, 0.0f), laneMemo (SD::levelFields * 8, 0.0f);

        float worst = 0.0f;
        for (int n = 0; n < 3000; ++n)
        {
            float left[8], right[8];
            SD::tickLanes (columns.data(), 8, frequencies, lanes, r, left, right, n < 1500 ? nullptr : laneMemo.data());
            const auto alone = single.render (frequencies[4], r, memo.data());
            const auto lowAlone = low.render (frequencies[0], r, n < 1500 ? nullptr : lowMemo.data());
            for (int v = 0; v < 8; ++v)
            {
                const auto expected = (lanes & (1 << v)) != 0 ? voices[v].tick (frequencies[v], r) : StereoSample {};
                worst = std::max ({ worst, std::abs (left[v] - expected.left), std::abs (right[v] - expected.right) });
                if (v == 4)
                    worst = std::max ({ worst, std::abs (alone.left - expected.left), std::abs (alone.right - expected.right) });
                if (v == 0)
                    worst = std::max ({ worst, std::abs (lowAlone.left - expected.left), std::abs (lowAlone.right - expected.right) });
            }
        }
        EXPECT_LT (worst, 2.0e-6f) << "shape " << c.shape << (wide ? " eight lanes" : " voice by voice");
        for (int v = 0; v < 8; ++v)
            EXPECT_NEAR (columns[(size_t) v], voices[v].phase[0], 1.0e-6f) << c.shape << " lane " << v;
        EXPECT_EQ (columns[6], untouched);
        EXPECT_EQ (columns[2], voices[2].phase[0]) << "0 Hz keeps its phase";
    }
}

namespace
{
// Eight lanes of started voices, field by field, each lane's phases a little apart.
std::vector<float> startedLanes()
{
    std::vector<float> phases (SD::Voice::numFields * 8);
    SD::Voice v;
    v.start();
    for (int f = 0; f < SD::Voice::numFields; ++f)
        for (int lane = 0; lane < 8; ++lane)
            phases[(size_t) (f * 8 + lane)] = v.field (f) + 0.03f * (float) lane;
    return phases;
}

uint32_t bitsOf (float x)
{
    uint32_t b;
    std::memcpy (&b, &x, sizeof (b));
    return b;
}

// Every shape beside another shape an octave and a fifth up, a shape and a bank morph, ORGAN
// toward WAVEFOLD and FM toward its neighbour, and a silent third oscillator whose phases still
// move.
std::vector<SD::Runtime> pairedRuntimes()
{
    struct Case { float shape, bank, second; };
    std::vector<Case> cases;
    for (int shape = 0; shape < SD::numShapes; ++shape)
        cases.push_back ({ (float) shape, 2.0f, (float) ((shape + 3) % SD::numShapes) });
    cases.push_back ({ 4.5f, 1.25f, 5.0f });
    cases.push_back ({ 7.3f, 0.0f, 9.6f });
    std::vector<SD::Runtime> runtimes;
    for (const auto& c : cases)
    {
        SD::OscillatorSettings o = oscillator ((int) c.shape, 0.6f);
        o.ratio = 1.5f;
        o.warp = 0.7f;
        o.width = 0.3f;
        o.position = 0.6f;
        o.detune = 25.0f;
        o.pan = -0.4f;
        auto r = playing (o);
        r.current[0].shape = c.shape;
        r.current[0].bank = c.bank;
        r.current[1] = r.current[0];
        r.current[1].shape = c.second;
        r.current[1].pitch = 3.0f;
        r.current[1].panLeft = 0.5f;
        r.current[2] = r.current[0];
        r.current[2].level = 0.0f;
        r.modulatedPosition[0] = 0.37f;
        r.modulatedPosition[1] = 0.81f;
        runtimes.push_back (r);
    }
    return runtimes;
}
}

// A lone voice takes a path of its own through the lanes: it must give the bits the eight-lane
// form gives the same voice beside another, phases and memos included.
TEST (DesignerVoice, LoneVoiceKeepsTheEightLaneBits)
{
    if (! SD::wideVoices)
        GTEST_SKIP() << "voice by voice on this processor";
    const float frequencies[] = { 30.0f, 187.5f, 700.0f, 2500.0f, 6100.0f, 11000.0f, 21900.0f, 0.0f };
    for (auto r : pairedRuntimes())
    {
        for (const float frequency : frequencies)
        {
            // The voice in lane 3 of two sets of eight: alone in one, beside lane 5 in the other.
            std::vector<float> lone = startedLanes(), paired = startedLanes();
            std::vector<float> loneMemo (SD::levelFields * 8, 0.0f), pairedMemo (SD::levelFields * 8, 0.0f);
            SD::Voice v;
            v.start();
            float hz[8] {};
            hz[3] = frequency;
            hz[5] = 440.0f;
            for (int n = 0; n < 2000; ++n)
            {
                const bool memo = n >= 500;
                float left[8], right[8], pairedLeft[8], pairedRight[8];
                SD::tickLanes (lone.data(), 8, hz, 1 << 3, r, left, right, memo ? loneMemo.data() : nullptr);
                SD::tickLanes (paired.data(), 8, hz, (1 << 3) | (1 << 5), r, pairedLeft, pairedRight, memo ? pairedMemo.data() : nullptr);
                ASSERT_EQ (bitsOf (left[3]), bitsOf (pairedLeft[3])) << r.current[0].shape << " at " << frequency << " Hz, sample " << n;
                ASSERT_EQ (bitsOf (right[3]), bitsOf (pairedRight[3])) << r.current[0].shape << " at " << frequency << " Hz, sample " << n;
                for (int lane = 0; lane < 8; ++lane)
                    if (lane != 3)
                        ASSERT_EQ (left[lane] + right[lane], 0.0f);
            }
            for (int f = 0; f < SD::Voice::numFields; ++f)
                EXPECT_EQ (bitsOf (lone[(size_t) (f * 8 + 3)]), bitsOf (paired[(size_t) (f * 8 + 3)])) << r.current[0].shape << " field " << f;
            EXPECT_EQ (lone[2], v.field (0) + 0.03f * 2.0f) << "other lanes keep their phases";
            for (int f = 0; f < SD::levelFields; ++f)
                EXPECT_EQ (bitsOf (loneMemo[(size_t) (f * 8 + 3)]), bitsOf (pairedMemo[(size_t) (f * 8 + 3)])) << r.current[0].shape << " memo " << f;
        }
    }
}

namespace
{
// The paired oscillators, landed: held runs may start.
std::vector<SD::Runtime> runCases()
{
    auto runtimes = pairedRuntimes();
    for (auto& r : runtimes)
        std::copy (std::begin (r.current), std::end (r.current), std::begin (r.target));
    return runtimes;
}
}

// Runs of samples through the lanes against the same voices sample by sample: every output,
// phase and level choice keeps its bits, for a lone voice, a pair and eight voices (one at 0 Hz,
// one left out), at pitches from a low note past 0.45 of the rate, in runs of odd lengths, some
// longer than one run.
TEST (DesignerVoice, RunsKeepTheBitsOfSampleBySample)
{
    const float frequencies[8] = { 30.0f, 187.5f, 0.0f, 700.0f, 2500.0f, 6100.0f, 11000.0f, 21900.0f };
    const int laneSets[] = { 1 << 3, (1 << 1) | (1 << 6), 0xff & ~(1 << 5) };
    const int runs[] = { 1, 7, 32, 5, 31, 2, 50, 3, 17, 33 };
    for (const auto& r : runCases())
    {
        for (const int lanes : laneSets)
        {
            std::vector<float> phases = startedLanes(), memo (SD::levelFields * 8, 0.0f);
            auto samplePhases = phases, sampleMemo = memo;
            int n = 0;
            for (const int run : runs)
            {
                std::vector<float> left ((size_t) run * 8, -1.0f), right ((size_t) run * 8, -1.0f);
                SD::renderLanes (phases.data(), 8, frequencies, lanes, r, run, left.data(), right.data(), 8, memo.data());
                for (int k = 0; k < run; ++k, ++n)
                {
                    float l[8], rr[8];
                    SD::tickLanes (samplePhases.data(), 8, frequencies, lanes, r, l, rr, sampleMemo.data());
                    for (int lane = 0; lane < 8; ++lane)
                    {
                        const size_t at = (size_t) (k * 8 + lane);
                        if ((lanes & (1 << lane)) == 0)
                        {
                            ASSERT_EQ (left[at], -1.0f) << "lanes left out are not written";
                            continue;
                        }
                        ASSERT_EQ (bitsOf (left[at]), bitsOf (l[lane])) << r.current[0].shape << " lanes " << lanes << " sample " << n;
                        ASSERT_EQ (bitsOf (right[at]), bitsOf (rr[lane])) << r.current[0].shape << " lanes " << lanes << " sample " << n;
                    }
                }
                for (size_t f = 0; f < phases.size(); ++f)
                    ASSERT_EQ (bitsOf (phases[f]), bitsOf (samplePhases[f])) << r.current[0].shape << " lanes " << lanes << " phase " << f;
                for (size_t f = 0; f < memo.size(); ++f)
                    ASSERT_EQ (bitsOf (memo[f]), bitsOf (sampleMemo[f])) << r.current[0].shape << " lanes " << lanes << " memo " << f;
            }
        }
    }
}

namespace
{
// Runtimes whose voices render in runs though their values move: a scanning WAVETABLE layer
// (beside a SUPERSAW that does not follow the scan and a bank blend); the same layer moved to
// new settings, so its position, a PULSE's width (morphing toward TRIANGLE), a WAVEFOLD's and
// an FM's warps, levels and pans glide while the scan's depth glides too, one level fading in
// from 0 and one fading out through the threshold of sound; and the new settings without the
// scan. Each after a few samples of advance, as the callback has them.
std::vector<std::pair<const char*, SD::Runtime>> movingRuntimes()
{
    SD::Settings before;
    before.enabled = true;
    before.motionRate = 0.9f;
    before.motionDepth = 0.8f;
    before.oscillators[0] = oscillator (SD::wavetable, 0.7f);
    before.oscillators[0].bank = 2;
    before.oscillators[1] = oscillator (SD::supersaw, 0.4f);
    before.oscillators[1].tune = 7.0f;
    before.oscillators[2] = oscillator (SD::wavetable, 0.3f);
    before.oscillators[2].position = 0.95f;  // the scan reaches past the last frame
    SD::Runtime scanning;
    scanning.prepare (48000.0);
    scanning.configure (before);
    scanning.settle();
    scanning.current[0].bank = scanning.target[0].bank = 2.4f;  // between two banks
    for (int n = 0; n < 1000; ++n)
        scanning.advance();

    SD::Settings from;
    from.enabled = true;
    from.motionRate = 0.9f;
    from.motionDepth = 0.2f;
    from.oscillators[0] = oscillator (SD::wavetable, 0.5f);
    from.oscillators[0].position = 0.1f;
    from.oscillators[1] = oscillator (SD::pulse, 0.4f);
    from.oscillators[1].width = 0.1f;
    from.oscillators[1].pan = -0.6f;
    from.oscillators[2] = oscillator (SD::wavefold, 0.0f);
    from.oscillators[2].warp = 0.1f;
    from.oscillators[3] = oscillator (SD::fm, 0.00003f);
    from.oscillators[3].warp = 0.05f;
    from.oscillators[3].ratio = 1.5f;
    auto to = from;
    to.motionDepth = 0.9f;
    to.oscillators[0].position = 0.85f;
    to.oscillators[0].level = 0.3f;
    to.oscillators[1].width = 0.9f;
    to.oscillators[1].pan = 0.7f;
    to.oscillators[2].level = 0.3f;
    to.oscillators[2].warp = 0.95f;
    to.oscillators[3].level = 0.0f;
    to.oscillators[3].warp = 0.9f;
    SD::Runtime gliding;
    gliding.prepare (48000.0);
    gliding.configure (from);
    gliding.settle();
    gliding.configure (to);
    gliding.current[1].shape = gliding.target[1].shape = 1.4f;  // PULSE toward TRIANGLE
    for (int n = 0; n < 50; ++n)
        gliding.advance();

    auto still = from, stillTo = to;
    still.motionDepth = stillTo.motionDepth = 0.0f;
    SD::Runtime glidingStill;
    glidingStill.prepare (48000.0);
    glidingStill.configure (still);
    glidingStill.settle();
    glidingStill.configure (stillTo);
    glidingStill.advance();

    // Levels and pans glide under shapes that read no position, width or warp (which glide too).
    SD::Settings plain = from;
    plain.oscillators[0].shape = SD::saw;
    plain.oscillators[1].shape = SD::organ;
    plain.oscillators[2].shape = SD::ring;
    plain.oscillators[3].shape = SD::supersaw;
    auto plainTo = to;
    for (int i = 0; i < SD::numOscillators; ++i)
        plainTo.oscillators[i].shape = plain.oscillators[i].shape;
    SD::Runtime fading;
    fading.prepare (48000.0);
    fading.configure (plain);
    fading.settle();
    fading.configure (plainTo);
    fading.advance();
    return { { "scanning", scanning }, { "gliding", gliding }, { "gliding without the scan", glidingStill }, { "fading", fading } };
}

// Something the voices read moves: a value off its target, or the scan under a sounding
// oscillator that reads its position.
bool movesWhatVoicesRead (const SD::Runtime& r)
{
    if (std::memcmp (r.current, r.target, sizeof (r.current)) != 0)
        return true;
    if (r.motionDepth == 0.0f && r.motionDepthTarget == 0.0f)
        return false;
    for (const auto& o : r.current)
        if (o.level >= 0.000001f && SD::neighbours (o.shape).reads (SD::wavetable))
            return true;
    return false;
}
}

// A run foresees the values its runtime's advance will give each sample (the runtime advances
// after the run's first sample, as in the callback), in eight lanes, a pair and a lone voice,
// with and without the vector lanes, through the glides and past them.
TEST (DesignerVoice, RunsFollowTheScanAndTheGlides)
{
    const float frequencies[8] = { 55.0f, 187.5f, 440.0f, 700.0f, 2500.0f, 6100.0f, 11000.0f, 0.0f };
    const int runs[] = { 1, 7, 32, 5, 40, 3, 31 };
    const bool wide = SD::wideVoices;
    for (const auto& [name, start] : movingRuntimes())
    {
        ASSERT_TRUE (DesignerRuns::holds (start)) << name;
        ASSERT_TRUE (movesWhatVoicesRead (start)) << name;
        for (const bool lanesOn : { true, false })
        {
            SD::wideVoices = wide && lanesOn;
            for (const int lanes : { 1 << 2, (1 << 0) | (1 << 4), 0xff })
            {
                auto inRuns = start, bySample = start;
                std::vector<float> phases = startedLanes(), memo (SD::levelFields * 8, 0.0f);
                auto samplePhases = phases, sampleMemo = memo;
                int n = 0;
                for (int r = 0; n < 6000; ++r)
                {
                    const int run = runs[(size_t) r % std::size (runs)];
                    std::vector<float> left ((size_t) run * 8), right ((size_t) run * 8);
                    inRuns.advance();
                    ASSERT_TRUE (DesignerRuns::holds (inRuns)) << name;
                    SD::renderLanes (phases.data(), 8, frequencies, lanes, inRuns, run, left.data(), right.data(), 8, memo.data());
                    for (int k = 1; k < run; ++k)
                        inRuns.advance();
                    for (int k = 0; k < run; ++k, ++n)
                    {
                        float l[8], rr[8];
                        bySample.advance();
                        SD::tickLanes (samplePhases.data(), 8, frequencies, lanes, bySample, l, rr, sampleMemo.data());
                        for (int lane = 0; lane < 8; ++lane)
                        {
                            if ((lanes & (1 << lane)) == 0)
                                continue;
                            ASSERT_EQ (bitsOf (left[(size_t) (k * 8 + lane)]), bitsOf (l[lane]))
                                << name << ", lanes " << lanes << " sample " << n << (lanesOn ? "" : " voice by voice");
                            ASSERT_EQ (bitsOf (right[(size_t) (k * 8 + lane)]), bitsOf (rr[lane])) << name << ", lanes " << lanes << " sample " << n;
                        }
                    }
                }
                for (size_t f = 0; f < phases.size(); ++f)
                    ASSERT_EQ (bitsOf (phases[f]), bitsOf (samplePhases[f])) << name << ", lanes " << lanes << " phase " << f;
                for (size_t f = 0; f < memo.size(); ++f)
                    ASSERT_EQ (bitsOf (memo[f]), bitsOf (sampleMemo[f])) << name << ", lanes " << lanes << " memo " << f;
            }
        }
    }
    SD::wideVoices = wide;
}

// A held run against tickLanes sample by sample through blocks of odd lengths: pitches that
// hold, glide, jump and come back, a voice that joins, samples the caller skips (a closed
// envelope), and a block that ends inside a run the caller leaves unfinished.
TEST (DesignerVoice, HeldRunsKeepTheBitsOfSampleBySample)
{
    for (const auto& r : runCases())
    {
        std::vector<float> phases (SD::Voice::numFields * 3), memo (SD::levelFields * 3, 0.0f);
        SD::Voice v;
        v.start();
        for (int f = 0; f < SD::Voice::numFields; ++f)
            for (int lane = 0; lane < 3; ++lane)
                phases[(size_t) (f * 3 + lane)] = v.field (f) + 0.1f * (float) lane;
        auto samplePhases = phases, sampleMemo = memo;
        SD::HeldRun held;
        const int blocks[] = { 100, 37, 128, 5, 64, 333 };
        int n = 0;
        for (const int blockSamples : blocks)
        {
            // As the callback does at each block's start.
            DesignerRuns::close (held, phases.data(), 3);
            for (int sample = 0; sample < blockSamples; ++sample, ++n)
            {
                float hz[8] { 220.0f, 330.0f, 0.0f };
                int lanes = 1 | 2;
                if (n % 150 >= 100)
                    hz[0] = 220.0f + 0.5f * (float) (n % 150);  // a glide
                if (n % 200 >= 170)
                    hz[1] = 990.0f;                             // a jump and back
                if (n % 90 >= 60)
                {
                    lanes |= 4;                                  // a voice that joins
                    hz[2] = 55.0f;
                }
                if (n % 97 >= 90 || (blockSamples == 64 && sample >= 50))
                    continue;                                    // skipped by the caller
                float left[8], right[8], l[8], rr[8];
                held.render (sample, blockSamples, phases.data(), 3, hz, lanes, r, left, right, memo.data());
                SD::tickLanes (samplePhases.data(), 3, hz, lanes, r, l, rr, sampleMemo.data());
                for (int lane = 0; lane < 8; ++lane)
                {
                    ASSERT_EQ (bitsOf (left[lane]), bitsOf (l[lane])) << r.current[0].shape << " sample " << n << " lane " << lane;
                    ASSERT_EQ (bitsOf (right[lane]), bitsOf (rr[lane])) << r.current[0].shape << " sample " << n << " lane " << lane;
                }
            }
        }
        // A block whose caller stops inside a run, then a block, with the layer configured
        // anew, that starts where that run would have gone on: the run is closed at the block's
        // start, not taken up again.
        auto louder = r;
        louder.current[0].level = louder.target[0].level = 0.9f;
        for (const bool firstHalf : { true, false })
        {
            const auto& runtime = firstHalf ? r : louder;
            const int blockSamples = 40;
            DesignerRuns::close (held, phases.data(), 3);
            for (int sample = 0; sample < blockSamples; ++sample)
            {
                if (firstHalf != (sample < 20))
                    continue;
                float hz[8] { 261.0f }, left[8], right[8], l[8], rr[8];
                held.render (sample, blockSamples, phases.data(), 3, hz, 1, runtime, left, right, memo.data());
                SD::tickLanes (samplePhases.data(), 3, hz, 1, runtime, l, rr, sampleMemo.data());
                ASSERT_EQ (bitsOf (left[0]), bitsOf (l[0])) << r.current[0].shape << " closing, sample " << sample;
            }
        }

        // Leaving the last run: the phases are where sample by sample left them.
        DesignerRuns::close (held, phases.data(), 3);
        for (size_t f = 0; f < phases.size(); ++f)
            ASSERT_EQ (bitsOf (phases[f]), bitsOf (samplePhases[f])) << r.current[0].shape << " phase " << f;
    }
}

TEST (DesignerImpacts, QuietestSlotTakenAndItsLastSampleFadesOut)
{
    auto r = playing (oscillator (SD::sine));
    SD::Impacts pool;
    SD::Impacts::Envelope e;
    e.releaseSeconds = 2.0f;

    // Seventeen impacts in one sample: sixteen slots, then slot 0 again (first of equal levels).
    for (int i = 0; i < 16; ++i)
        pool.start (60 + i, 1.0f, e);
    for (const auto& slot : pool.slots)
        EXPECT_EQ (slot.level, 0.00001f);
    pool.start (40, 1.0f, e);
    EXPECT_FLOAT_EQ (pool.slots[0].frequency, 440.0f * std::exp2 ((40.0f - 69.0f) / 12.0f));

    // Let them ring, then find the quietest after slot 5 restarts later than the rest.
    pool.clear();
    for (int i = 0; i < 16; ++i)
        pool.start (60 + i, 1.0f, e);
    for (int n = 0; n < 500; ++n)
        pool.render (r);
    pool.slots[5].level = 0.5f;  // the quietest now
    const auto last = pool.slots[5].lastOutput;
    ASSERT_NE (last.left, 0.0f);
    pool.start (80, 1.0f, e);
    EXPECT_EQ (pool.slots[5].counter, 0);
    EXPECT_EQ (pool.residual.left, last.left);
    // The residual decays by 0.994 per sample: below 1% after 766 samples.
    for (int n = 0; n < 766; ++n)
        pool.render (r);
    EXPECT_NEAR (pool.residual.left, last.left * std::pow (0.994, 766), 1.0e-6);
    EXPECT_LT (std::abs (pool.residual.left), 0.01f * std::abs (last.left));

    // Clearing silences everything at once.
    pool.clear();
    const auto silent = pool.render (r);
    EXPECT_EQ (silent.left, 0.0f);
    EXPECT_FALSE (pool.active);
}

TEST (DesignerImpacts, Envelopes)
{
    auto r = playing (oscillator (SD::sine));
    SD::Impacts pool;

    // Attack 0 reaches 1 at once; release 0 falls to 0.001 and ends within two more samples.
    SD::Impacts::Envelope instant;
    pool.start (69, 1.0f, instant);
    pool.render (r);
    EXPECT_EQ (pool.slots[0].level, 1.0f);
    pool.render (r);
    EXPECT_NEAR (pool.slots[0].level, 0.001f, 1.0e-6f);
    pool.render (r);
    pool.render (r);
    EXPECT_EQ (pool.slots[0].level, 0.0f);

    // ADSR at 1 kHz: 2 samples attack, 4 decay to 0.5, hold 3 samples, release over 4.
    pool.clear();
    pool.sampleRate = 1000.0f;
    SD::Impacts::Envelope adsr { 2.0f, 4.0f, 0.5f, 3.0f, 0.004f, true };
    pool.start (69, 1.0f, adsr);
    std::vector<float> levels;
    for (int n = 0; n < 18; ++n)
    {
        pool.render (r);
        levels.push_back (pool.slots[0].level);
    }
    // holdEnd = 3 + 4 = 7 samples after the attack; then 4 samples of release.
    const std::vector<float> expected { 0.5f, 1.0f, 0.875f, 0.75f, 0.625f, 0.5f, 0.5f, 0.5f, 0.5f, 0.375f,
                                        0.25f, 0.125f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR (levels[i], expected[i], 1.0e-6f) << i;

    // The longest attack at 96 kHz starts at 1 / 192000, under the end threshold: the note
    // still sounds through its attack and reaches full level, with or without ADSR.
    for (const bool withAdsr : { false, true })
    {
        pool.clear();
        pool.sampleRate = 96000.0f;
        SD::Impacts::Envelope slow { 2000.0f, 10.0f, 0.5f, 0.0f, 1.0f, withAdsr };
        pool.start (69, 1.0f, slow);
        pool.render (r);
        EXPECT_NEAR (pool.slots[0].level, 1.0f / 192000.0f, 1.0e-9f) << withAdsr;
        for (int n = 1; n < 192000; ++n)
            pool.render (r);
        EXPECT_NEAR (pool.slots[0].level, 1.0f, 1.0e-5f) << withAdsr;
    }
}

// A picture of a layer rests at its settings: full mix even while the layer is off, and each
// scan at its own Position whatever the motion depth (a settled scan sits off it: the second
// oscillator's scan phase is 0.231 of a cycle, sin = 0.99).
TEST (DesignerRuntime, RestShowsTheSettingsWithoutMotion)
{
    SD::Settings s;
    s.enabled = false;
    s.motionDepth = 1.0f;
    for (int i = 0; i < SD::numOscillators; ++i)
    {
        s.oscillators[i] = oscillator (SD::wavetable, 0.5f);
        s.oscillators[i].position = 0.2f + 0.1f * (float) i;
        s.oscillators[i].width = 0.3f;
    }
    SD::Runtime r;
    r.prepare (48000.0);
    r.configure (s);
    r.settle();
    EXPECT_GT (std::abs (r.modulatedPosition[1] - 0.3f), 0.4f) << "a settled scan moves with depth 1";

    r.rest();
    EXPECT_EQ (r.mix, 1.0f);
    for (int i = 0; i < SD::numOscillators; ++i)
    {
        EXPECT_FLOAT_EQ (r.modulatedPosition[i], 0.2f + 0.1f * (float) i) << i;
        EXPECT_FLOAT_EQ (r.current[i].width, 0.3f) << i;
    }
}
