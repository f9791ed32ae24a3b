// The drum machine on its own: the swung grid, generative rules, step masks, tuning, range,
// decay and the wear stage.
#include "engine/LoFiDrums.h"

#include "engine/FxMath.h"
#include "engine/PhaseSine.h"
#include "engine/WholeRound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace
{
struct Drums : ::testing::Test
{
    LoFiDrums drums;
    LoFiDrums::Settings settings;

    void SetUp() override
    {
        drums.prepare (48000.0);
        settings.enabled = true;
    }

    void apply() { drums.setSettings (settings); }

    // Hits of `steps` consecutive steps from step 0, with the chord degree of each step.
    std::vector<int> timeline (int steps, int (*degreeOf) (int) = [] (int) { return 0; })
    {
        apply();
        std::vector<int> hits;
        for (int s = 0; s < steps; ++s)
        {
            drums.trigger (s, degreeOf (s), 24);
            hits.push_back (drums.hits);
        }
        return hits;
    }
};

double noteHz (double note) { return 440.0 * std::pow (2.0, (note - 69.0) / 12.0); }
}

TEST_F (Drums, SwingDelaysTheSecondSixteenthOfEachEighth)
{
    settings.sequencer = true; // no masks: steps advance, nothing sounds
    // Where in an eighth note its second sixteenth starts: 0.5 + 0.22 x swing.
    const struct { float swing; double start; } cases[] = { { 0.0f, 0.5 }, { 0.5f, 0.61 }, { 1.0f, 0.72 } };
    for (const auto& c : cases)
    {
        settings.swing = c.swing;
        apply();
        for (int eighth : { 0, 3, 1001 })
        {
            auto stepAt = [&] (double fraction) { return drums.tick ((eighth + fraction) / 2.0, 0, 24).step; };
            EXPECT_EQ (stepAt (0.0), (2 * eighth) % 16) << "swing " << c.swing;
            EXPECT_EQ (stepAt (c.start - 1e-9), (2 * eighth) % 16) << "swing " << c.swing;
            EXPECT_EQ (stepAt (c.start + 1e-9), (2 * eighth + 1) % 16) << "swing " << c.swing;
        }
    }
}

TEST_F (Drums, WithoutDensityOnlyTheDownbeatAndKicksAfterChordChangesSound)
{
    settings.density = 0.0f;
    settings.variation = 0.0f;
    // The chord changes at step 20 (bar 1, step 4) and again at step 38 (bar 2, step 6): step
    // 40 compares with the chord of step 39, so no kick there.
    const auto hits = timeline (64, [] (int s) { return s < 20 ? 0 : (s < 38 ? 3 : 5); });
    for (int s = 0; s < 64; ++s)
    {
        const bool kick = s % 16 == 0 || s == 20;
        EXPECT_EQ (hits[(size_t) s], kick ? 1 : 0) << "step " << s;
    }
}

TEST_F (Drums, FullDensityWithoutVariationFollowsTheRuleChances)
{
    settings.density = 1.0f;
    settings.variation = 0.0f;
    constexpr int bars = 400;
    const auto hits = timeline (16 * bars);
    int count[16][4] {};
    for (size_t i = 0; i < hits.size(); ++i)
        for (int v = 0; v < 4; ++v)
            count[i % 16][v] += (hits[i] >> v) & 1;

    // Step, voice, chance of the rules at density 1 and variation 0.
    const struct { int step, voice; double chance; } rules[] = {
        { 0, 0, 1.0 }, { 8, 0, 0.75 }, { 5, 1, 0.76 }, { 10, 1, 0.46 }, { 12, 2, 0.77 },
    };
    for (const auto& r : rules)
        EXPECT_NEAR (count[r.step][r.voice] / (double) bars, r.chance, 0.07) << "step " << r.step;

    int others = 0;
    for (int s = 0; s < 16; ++s)
        for (int v = 0; v < 4; ++v)
        {
            bool listed = false;
            for (const auto& r : rules)
                listed = listed || (r.step == s && r.voice == v);
            if (! listed)
                others += count[s][v];
        }
    EXPECT_EQ (others, 0) << "steps 7, 13, 14 and 15 need variation; the rest have no rule";
}

TEST_F (Drums, HitTimelinesOfASeed)
{
    // Worked out from the step hash and the rules independently of this code; the kick and
    // tom of step 26 show that a hit's velocity draw comes before the next voice's chance.
    const struct { float density, variation; std::vector<int> hits; } cases[] = {
        { 0.45f, 0.4f, { 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0,
                         1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8 } },
        { 0.9f, 0.8f, { 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 4, 1, 0, 3, 0, 0, 8, 0, 8 } },
    };
    for (const auto& c : cases)
    {
        drums.reseed (1739);
        settings.density = c.density;
        settings.variation = c.variation;
        EXPECT_EQ (timeline ((int) c.hits.size()), c.hits) << "density " << c.density;
    }
}

TEST_F (Drums, ASeedReplaysItsPatternAndAnotherSeedChangesIt)
{
    settings.density = 0.8f;
    settings.variation = 0.9f;
    drums.reseed (1234);
    const auto first = timeline (256);
    drums.reseed (1234);
    EXPECT_EQ (timeline (256), first);
    drums.reseed (99);
    EXPECT_NE (timeline (256), first);

    // The hash takes the high half of the step number too: a step 2^32 bars on plays differently.
    drums.reseed (1234);
    apply();
    std::vector<int> far;
    for (int s = 0; s < 256; ++s)
    {
        drums.trigger ((1LL << 36) + s, 0, 24);
        far.push_back (drums.hits);
    }
    EXPECT_NE (far, first);
}

TEST_F (Drums, StepMasksReplaceTheRulesAndSpreadTheVelocity)
{
    settings.sequencer = true;
    settings.variation = 0.5f;
    settings.stepMasks[0] = (1 << 0) | (1 << 8);
    const auto hits = timeline (64);
    for (int s = 0; s < 64; ++s)
        EXPECT_EQ (hits[(size_t) s], s % 8 == 0 ? 1 : 0) << "step " << s;

    float lowest = 1.0f, highest = 0.0f;
    for (int s = 0; s < 64 * 16; s += 8)
    {
        drums.trigger (s, 0, 24);
        lowest = std::min (lowest, drums.envelopes[0]);
        highest = std::max (highest, drums.envelopes[0]);
    }
    EXPECT_GE (lowest, 0.78f - 0.11f);
    EXPECT_LE (highest, 0.78f + 0.11f);
    EXPECT_GT (highest - lowest, 0.15f) << "velocities spread over most of +/- 0.22 x variation";
}

TEST_F (Drums, VoicesTuneToTheChordRootAndFoldIntoTheRange)
{
    settings.sequencer = true;
    for (auto& mask : settings.stepMasks)
        mask = 0xffff;
    apply();

    // The tuning note is clamped to 24..35; the toms sit an octave, an octave and a fifth and
    // two octaves above the kick.
    drums.trigger (0, 0, 20);
    EXPECT_NEAR (drums.frequencies[0], noteHz (24), 1e-3);
    EXPECT_NEAR (drums.frequencies[1], noteHz (36), 1e-3);
    EXPECT_NEAR (drums.frequencies[2], noteHz (24) * 2.9966139, 1e-3);
    EXPECT_NEAR (drums.frequencies[3], noteHz (48), 1e-3);
    drums.trigger (1, 0, 40);
    EXPECT_NEAR (drums.frequencies[0], noteHz (35), 1e-3);

    // A voice's tuning moves it by semitones.
    settings.tunes[3] = -12.0f;
    apply();
    drums.trigger (2, 0, 24);
    EXPECT_NEAR (drums.frequencies[3], noteHz (36), 1e-3);

    // Range 40..43: kick 24, low tom 36 and high tom 36 have no octave inside; mid tom 43 fits.
    settings.rangeOn = true;
    settings.rangeLow = 43;
    settings.rangeHigh = 40;
    apply();
    drums.trigger (3, 0, 24);
    EXPECT_EQ (drums.hits, 1 << 2);
    EXPECT_NEAR (drums.frequencies[2], noteHz (43), 1e-3);

    // A range one octave up moves every voice by an octave.
    settings.tunes[3] = 0.0f;
    settings.rangeLow = 36;
    settings.rangeHigh = 72;
    apply();
    drums.trigger (4, 0, 24);
    EXPECT_EQ (drums.hits, 15);
    EXPECT_NEAR (drums.frequencies[0], noteHz (36), 1e-3);
    EXPECT_NEAR (drums.frequencies[3], noteHz (48), 1e-3);
}

TEST_F (Drums, EnvelopeFallsByFiveNepersInTheKitDecayTimeAndRingsOutWhenStopped)
{
    settings.sequencer = true;
    settings.stepMasks[0] = 1;
    settings.variation = 0.0f;
    settings.kit = 1;          // "FELT": kick 0.22 s
    settings.decay = 0.5f;     // x 1.25
    settings.rings[0] = 3.0f;  // clamped to 2
    apply();
    drums.trigger (0, 0, 24);
    ASSERT_EQ (drums.hits, 1);
    const float start = drums.envelopes[0];
    EXPECT_EQ (start, 0.78f);

    // Stopped: no step, no hits, and the voice keeps ringing.
    settings.enabled = false;
    apply();
    const int samples = (int) std::lround (0.22 * 1.25 * 2.0 * 48000.0);
    double energy = 0.0;
    for (int n = 0; n < samples; ++n)
    {
        const auto out = drums.tick (0.3, 0, 24);
        EXPECT_EQ (out.step, -1);
        EXPECT_EQ (out.hits, 0);
        energy += (double) out.left * out.left;
    }
    EXPECT_GT (energy, 1.0);
    EXPECT_NEAR (drums.envelopes[0] / start, std::exp (-5.0), 1e-4);
}

TEST_F (Drums, WearHoldsQuantisedValuesAndSilenceCostsNothing)
{
    settings.sequencer = true;
    settings.stepMasks[0] = 1;
    // Quantisation levels and how many samples each held value lasts: 127 - 105 wear and
    // 1 + trunc(48000 wear / 12000).
    const struct { float wear; float levels; int period; } cases[] = { { 0.0f, 127.0f, 1 }, { 1.0f, 22.0f, 5 } };
    for (const auto& c : cases)
    {
        drums.reseed (1);
        settings.wear = c.wear;
        apply();
        drums.trigger (0, 0, 24);
        int changes = 0;
        for (int n = 0; n < 4800; ++n)
        {
            const float before = drums.heldSample;
            drums.tick (0.1, 0, 24);
            EXPECT_NEAR (drums.heldSample * c.levels, std::round (drums.heldSample * c.levels), 1e-3) << "wear " << c.wear;
            // The count-down restarts exactly on the samples that take a new value.
            EXPECT_EQ (drums.holdCounter, (c.period - 1 - n % c.period)) << "wear " << c.wear << " sample " << n;
            if (drums.heldSample != before)
            {
                ++changes;
                EXPECT_EQ (n % c.period, 0) << "wear " << c.wear;
            }
        }
        EXPECT_GT (changes, 20) << "the kick moves the held value; wear " << c.wear;
    }

    // Once every envelope is below the threshold nothing moves, not even the tone stage.
    for (auto& e : drums.envelopes)
        e = 0.0f;
    const float tone = drums.toneState;
    const int counter = drums.holdCounter;
    const auto out = drums.tick (0.1, 0, 24);
    EXPECT_EQ (out.left, 0.0f);
    EXPECT_EQ (out.right, 0.0f);
    EXPECT_EQ (drums.toneState, tone);
    EXPECT_EQ (drums.holdCounter, counter);
}

TEST_F (Drums, DriveBoundsTheOutputAndExtremeSettingsStayFinite)
{
    settings.sequencer = true;
    for (auto& mask : settings.stepMasks)
        mask = 0xffff;
    settings.width = 2.0f;
    settings.tone = 1.0f;
    settings.decay = 1.0f;
    for (auto& ring : settings.rings)
        ring = 2.0f;
    for (float drive : { 0.0f, 1.0f })
    {
        settings.drive = drive;
        apply();
        const float bound = drive > 0.0f ? 1.0f / std::sqrt (6.0f) : 4.0f;
        float peak = 0.0f;
        for (int n = 0; n < 48000; ++n)
        {
            const auto out = drums.tick (n * 4.0 / 48000.0, n / 9000, 24); // 4 beats per second
            ASSERT_TRUE (std::isfinite (out.left) && std::isfinite (out.right));
            peak = std::max ({ peak, std::abs (out.left), std::abs (out.right) });
        }
        EXPECT_LE (peak, bound) << "drive " << drive;
        EXPECT_GT (peak, 0.1f) << "drive " << drive;
    }
}

// The drive is tanh (x (1 + 5 drive)) / sqrt (1 + 5 drive) of the undriven output, which nothing
// else depends on: a driven machine must follow the library tanh of an undriven twin within 1e-6
// of full scale, sample by sample, over seconds of busy patterns.
TEST_F (Drums, DriveFollowsTheTanhOfTheUndrivenOutput)
{
    settings.density = 1.0f;
    settings.variation = 1.0f;
    settings.decay = 1.0f;
    settings.width = 2.0f;
    for (float drive : { 0.5f, 1.0f })
    {
        LoFiDrums undriven, driven;
        undriven.prepare (48000.0);
        driven.prepare (48000.0);
        settings.drive = 0.0f;
        undriven.setSettings (settings);
        settings.drive = drive;
        driven.setSettings (settings);
        const double gain = 1.0 + 5.0 * drive;
        double worst = 0.0, peak = 0.0;
        for (int n = 0; n < 4 * 48000; ++n)
        {
            const double beats = n * 3.0 / 48000.0;  // 180 beats a minute
            const auto x = undriven.tick (beats, n / 24000, 24);
            const auto y = driven.tick (beats, n / 24000, 24);
            worst = std::max ({ worst, std::abs (y.left - std::tanh (x.left * gain) / std::sqrt (gain)),
                                std::abs (y.right - std::tanh (x.right * gain) / std::sqrt (gain)) });
            peak = std::max (peak, (double) std::abs (x.left));
        }
        EXPECT_LT (worst, 1.0e-6) << "drive " << drive;
        EXPECT_GT (peak * gain, 1.5) << "drive " << drive;  // well into the curve
    }
}

namespace
{
uint32_t bitsOfFloat (float x)
{
    uint32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    return bits;
}

// The voices, the wear stage and the drive as each voice worked alone, sample by sample, from
// the settings and the state a trigger left: the sum the lanes must give bit for bit.
struct OneVoiceAtATime
{
    LoFiDrums::Settings s;
    float envelopes[4], phases[4], overtonePhases[4], ramps[4], increments[4], decays[4];
    float toneCoefficient, rampStep, toneState, heldSample;
    int holdCounter;

    explicit OneVoiceAtATime (const LoFiDrums& d)
        : s (d.getSettings()), toneCoefficient (d.toneCoefficient), rampStep (d.rampStep), toneState (d.toneState),
          heldSample (d.heldSample), holdCounter (d.holdCounter)
    {
        for (int v = 0; v < 4; ++v)
        {
            envelopes[v] = d.envelopes[v];
            phases[v] = d.phases[v];
            overtonePhases[v] = d.overtonePhases[v];
            ramps[v] = d.ramps[v];
            decays[v] = d.decays[v];
            increments[v] = 6.283185307179586f * d.frequencies[v] / d.sampleRate;
        }
    }

    static float sine (float x) { return PhaseSine::four (Vector4::splat (x))[0]; }

    static float wrap (float phase)
    {
        constexpr float twoPi = 6.283185307179586f;
        return phase >= twoPi ? phase - twoPi * std::floor (phase / twoPi) : phase;
    }

    std::pair<float, float> next()
    {
        if (std::max (std::max (envelopes[0], envelopes[1]), std::max (envelopes[2], envelopes[3])) < LoFiDrums::silence)
            return { 0.0f, 0.0f };
        float mono = 0.0f, side = 0.0f;
        for (int v = 0; v < 4; ++v)
        {
            float& e = envelopes[v];
            if (e < LoFiDrums::silence)
                continue;
            ramps[v] = std::min (1.0f, ramps[v] + rampStep);
            float sample;
            if (v == 0)
            {
                phases[0] = wrap (phases[0] + (1.0f + 1.25f * e * e) * increments[0]);
                sample = (sine (2.0f * phases[0]) * e * (0.3f * s.tone + 0.16f) + sine (phases[0])) * 0.5f;
            }
            else
            {
                const float inc = (1.0f + 0.22f * e * e) * increments[v];
                phases[v] = wrap (phases[v] + inc);
                overtonePhases[v] = wrap (overtonePhases[v] + 1.58f * inc);
                sample = (sine (overtonePhases[v]) * e * (0.3f * s.tone + 0.1f) + sine (phases[v])) * 0.4f;
            }
            sample *= e * ramps[v] * s.levels[v];
            e *= decays[v];
            mono += sample;
            side += sample * LoFiDrums::sideCoefficients[v];
        }
        const float steps = 127.0f - 105.0f * s.wear;
        if (holdCounter > 0)
        {
            --holdCounter;
        }
        else
        {
            heldSample = WholeRound::nearest (mono * steps) / steps;
            holdCounter = (int) (48000.0f * s.wear / 12000.0f);
        }
        toneState += (heldSample - toneState) * toneCoefficient;
        const float m = mono + (toneState - mono) * (0.38f + 0.5f * s.wear);
        float left = m + side * s.width, right = m - side * s.width;
        if (s.drive > 0.0f)
        {
            const float gain = 1.0f + 5.0f * s.drive;
            left = FxMath::tanh (left * gain) * (1.0f / std::sqrt (gain));
            right = FxMath::tanh (right * gain) * (1.0f / std::sqrt (gain));
        }
        return { left, right };
    }
};

struct RingCase
{
    const char* name;
    int voices;   // bit v: voice v is hit at step 0
    float drive, wear, tone, width;
};

const RingCase ringCases[] = {
    { "kick alone", 1, 0.0f, 0.0f, 0.45f, 1.0f },
    { "all four, worn and driven", 15, 0.8f, 1.0f, 1.0f, 2.0f },
    { "toms, light wear", 14, 0.0f, 0.35f, 0.2f, 0.7f },
    { "kick and high tom, driven", 9, 1.0f, 0.6f, 0.0f, 1.0f },
};

// A machine whose `voices` were hit at step 0 and which then rings out stopped.
void ringOut (LoFiDrums& d, const RingCase& c)
{
    LoFiDrums::Settings s;
    s.enabled = true;
    s.sequencer = true;
    for (int v = 0; v < 4; ++v)
        s.stepMasks[v] = (c.voices >> v) & 1 ? 1 : 0;
    s.tunes[2] = 5.5f;  // a mid tom off the grid
    const float levels[4] { 0.9f, 0.7f, 1.3f, 0.55f };
    std::copy (levels, levels + 4, s.levels);
    s.decay = 1.0f;
    s.drive = c.drive;
    s.wear = c.wear;
    s.tone = c.tone;
    s.width = c.width;
    d.prepare (48000.0);
    d.setSettings (s);
    d.tick (0.0, 0, 26);
    s.enabled = false;
    d.setSettings (s);
}

std::vector<uint32_t> stateBits (const LoFiDrums& d)
{
    std::vector<uint32_t> bits;
    for (int v = 0; v < 4; ++v)
        for (float x : { d.envelopes[v], d.phases[v], d.overtonePhases[v], d.ramps[v] })
            bits.push_back (bitsOfFloat (x));
    bits.push_back (bitsOfFloat (d.heldSample));
    bits.push_back (bitsOfFloat (d.toneState));
    bits.push_back ((uint32_t) d.holdCounter);
    return bits;
}
}

TEST (LoFiDrumsLanes, TheVoicesSideBySideGiveWhatEachGivesAlone)
{
    for (const auto& c : ringCases)
    {
        LoFiDrums drums;
        ringOut (drums, c);
        OneVoiceAtATime alone (drums);
        ASSERT_GT (drums.envelopes[0] + drums.envelopes[3], 0.0f) << c.name;
        int heard = 0;
        for (int n = 0; n < 4 * 48000; ++n)
        {
            const auto out = drums.tick (0.0, 0, 26);
            const auto expected = alone.next();
            ASSERT_EQ (bitsOfFloat (out.left), bitsOfFloat (expected.first)) << c.name << ", sample " << n;
            ASSERT_EQ (bitsOfFloat (out.right), bitsOfFloat (expected.second)) << c.name << ", sample " << n;
            heard += out.left != 0.0f ? 1 : 0;
        }
        EXPECT_TRUE (drums.isSilent()) << c.name;
        EXPECT_GT (heard, 20000) << c.name;
    }
}

TEST (LoFiDrumsLanes, ABlockOfAnyLengthGivesTheSamplesOfSingleTicks)
{
    const std::vector<int> lengths[] = { { 1, 2, 3 }, { 31, 32, 33 }, { 128, 5, 64 }, { 200, 1000, 17 } };
    for (const auto& c : ringCases)
        for (const auto& pattern : lengths)
        {
            LoFiDrums ticked, blocked;
            ringOut (ticked, c);
            ringOut (blocked, c);
            std::vector<float> left (2000), right (2000);
            // Through the ring into silence: a block that falls silent part way gives zeros after.
            for (int total = 0, k = 0; total < 60000; ++k)
            {
                const int count = pattern[(size_t) k % pattern.size()];
                blocked.render (left.data(), right.data(), count);
                for (int n = 0; n < count; ++n)
                {
                    const auto out = ticked.tick (0.0, 0, 26);
                    ASSERT_EQ (bitsOfFloat (left[(size_t) n]), bitsOfFloat (out.left)) << c.name << ", sample " << total + n;
                    ASSERT_EQ (bitsOfFloat (right[(size_t) n]), bitsOfFloat (out.right)) << c.name << ", sample " << total + n;
                }
                total += count;
                ASSERT_EQ (stateBits (blocked), stateBits (ticked)) << c.name << ", after sample " << total;
            }
        }
}

TEST (LoFiDrumsLanes, RunsWorkedAheadKeepTheTickBitsThroughStepsBlocksAndClockJumps)
{
    // Per case: the tempo the clock really moves at, the one the runs are told, where the clock
    // starts, and a jump it takes at one sample (0: none).
    const struct { const char* name; double beatsPerSample, told, start; int jumpAt; double jump; bool enabled; } cases[] = {
        { "steady clock", 3.0 / 48000.0, 3.0 / 48000.0, 0.0, 0, 0.0, true },
        { "from before the first beat", 2.0 / 48000.0, 2.0 / 48000.0, -0.3, 0, 0.0, true },
        { "the clock faster than told", 4.0 / 48000.0, 1.0 / 48000.0, 0.0, 0, 0.0, true },
        { "a jump past a step within a run", 2.0 / 48000.0, 2.0 / 48000.0, 0.0, 30077, 0.3, true },
        { "told nothing moves", 2.0 / 48000.0, 0.0, 0.0, 0, 0.0, true },
        { "stopped, ringing out", 0.0, 0.0, 0.0, 0, 0.0, false },
    };
    const int blocks[] = { 128, 1, 16, 333, 1024, 7, 4096, 64 };
    for (const auto& c : cases)
    {
        LoFiDrums ticked, ahead;
        LoFiDrums::Settings s;
        s.enabled = true;
        s.density = 1.0f;
        s.variation = 1.0f;
        s.decay = 0.7f;
        s.drive = 0.4f;
        s.wear = 0.5f;
        for (auto* d : { &ticked, &ahead })
        {
            d->setSettings (s);
            d->tick (0.0, 0, 24);   // the kick sounding from the first step
        }
        s.enabled = c.enabled;
        for (auto* d : { &ticked, &ahead })
            d->setSettings (s);

        double beats = c.start;
        int n = 0, steps = 0;
        for (int k = 0; n < 3 * 48000; ++k)
        {
            const int count = blocks[k % 8];
            for (int i = 0; i < count; ++i, ++n)
            {
                beats += c.beatsPerSample;
                if (n == c.jumpAt && c.jumpAt > 0)
                    beats += c.jump;
                const int degree = n / 20000;
                const auto a = ahead.tickAhead (beats, degree, 25, c.told, count - i);
                const auto t = ticked.tick (std::max (beats, 0.0), degree, 25);
                ASSERT_EQ (bitsOfFloat (a.left), bitsOfFloat (t.left)) << c.name << ", sample " << n;
                ASSERT_EQ (bitsOfFloat (a.right), bitsOfFloat (t.right)) << c.name << ", sample " << n;
                ASSERT_EQ (a.step, t.step) << c.name << ", sample " << n;
                ASSERT_EQ (a.hits, t.hits) << c.name << ", sample " << n;
                steps += t.hits != 0 ? 1 : 0;
            }
            ASSERT_TRUE (ahead.runHandedOut()) << c.name << ", block " << k;
            ASSERT_EQ (stateBits (ahead), stateBits (ticked)) << c.name << ", block " << k;
        }
        if (c.enabled)
            EXPECT_GT (steps, 10) << c.name;
    }
}
