// Designer voices whose oscillators are all centred sum one side without the pans' multiplies and
// copy it, and a SINE or ORGAN reads its stepped phase without wrapping it again. Each must give
// the bits of the plain sums and reads: runs and single samples, a lone voice, a pair, five voices
// (as grains ask) and eight, centred voices, voices panned alike, one oscillator panned, a level
// glide that splits the held sums and a pan glide, with the shortcuts on against the same voices
// with them off.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/DesignerRuns.h"

#include <vector>

namespace
{
using testing_support::bitsOf;
using SD = SynthDesigner;

struct Case
{
    const char* name;
    float pans[SD::numOscillators];
    bool levelGlide = false;  // the third oscillator fades in: its share is added on its own
    bool panGlide = false;    // the first oscillator's pan glides away from the centre
};

// SINE, ORGAN, a SAW and a WAVETABLE, each at its own pitch, settled at `c`'s pans (and moved
// toward new levels or pans where asked: a pan not yet stepped, so the first run starts centred).
SD::Runtime runtimeOf (const Case& c)
{
    SD::Settings s;
    s.enabled = true;
    const int shapes[SD::numOscillators] = { SD::sine, SD::organ, SD::saw, SD::wavetable };
    for (int i = 0; i < SD::numOscillators; ++i)
    {
        auto& o = s.oscillators[i];
        o.shape = shapes[i];
        o.level = 0.3f + 0.1f * (float) i;
        o.tune = (float) (5 * i);
        o.pan = c.pans[i];
    }
    SD::Runtime r;
    r.prepare (48000.0);
    r.configure (s);
    r.settle();
    if (c.levelGlide || c.panGlide)
    {
        auto to = s;
        if (c.levelGlide)
            to.oscillators[2].level = 0.9f;
        if (c.panGlide)
            to.oscillators[0].pan = 0.5f;
        r.configure (to);
        if (! c.panGlide)
            r.advance();
    }
    return r;
}

// Every output sample and the phases after each call, through renderLanes in runs or tickLanes
// sample by sample, the runtime advanced after each sample.
std::vector<uint32_t> play (const Case& c, int lanes, bool inRuns, bool shortcuts)
{
    DesignerRuns::centredPans = shortcuts;
    DesignerRuns::steppedSines = shortcuts;
    const float frequencies[8] = { 110.0f, 261.6f, 523.3f, 0.0f, 830.6f, 2093.0f, 196.0f, 3520.0f };
    auto runtime = runtimeOf (c);
    std::vector<float> phases (SD::Voice::numFields * 8), memo (SD::levelFields * 8, 0.0f);
    SD::Voice v;
    v.start();
    for (int f = 0; f < SD::Voice::numFields; ++f)
        for (int lane = 0; lane < 8; ++lane)
            phases[(size_t) (f * 8 + lane)] = v.field (f) + 0.07f * (float) lane;
    std::vector<uint32_t> bits;
    const int runs[] = { 32, 128, 7, 32, 1, 50 };
    for (int r = 0; r < 24; ++r)
    {
        const int run = runs[r % 6];
        std::vector<float> left ((size_t) run * 8, 0.0f), right ((size_t) run * 8, 0.0f);
        if (inRuns)
        {
            SD::renderLanes (phases.data(), 8, frequencies, lanes, runtime, run, left.data(), right.data(), 8, memo.data());
            for (int k = 0; k < run; ++k)
                runtime.advance();
        }
        else
            for (int k = 0; k < run; ++k)
            {
                SD::tickLanes (phases.data(), 8, frequencies, lanes, runtime, &left[(size_t) k * 8], &right[(size_t) k * 8], memo.data());
                runtime.advance();
            }
        for (size_t i = 0; i < left.size(); ++i)
        {
            bits.push_back (bitsOf (left[i]));
            bits.push_back (bitsOf (right[i]));
        }
        for (float p : phases)
            bits.push_back (bitsOf (p));
    }
    DesignerRuns::centredPans = DesignerRuns::steppedSines = true;
    return bits;
}
}

TEST (DesignerLaneSums, SharedPansAndSteppedSinesKeepThePlainBits)
{
    const Case cases[] = {
        { "centred", { 0.0f, 0.0f, 0.0f, 0.0f } },
        { "panned alike", { 0.4f, 0.4f, 0.4f, 0.4f } },
        { "one panned", { 0.0f, 0.0f, -0.6f, 0.0f } },
        { "centred, a level gliding", { 0.0f, 0.0f, 0.0f, 0.0f }, true },
        { "centred, a pan gliding", { 0.0f, 0.0f, 0.0f, 0.0f }, false, true },
    };
    const int laneSets[] = { 1 << 2, (1 << 1) | (1 << 6), 0x1f, 0xff };
    for (const auto& c : cases)
        for (const int lanes : laneSets)
            for (const bool inRuns : { true, false })
            {
                const auto plain = play (c, lanes, inRuns, false);
                const auto quick = play (c, lanes, inRuns, true);
                ASSERT_EQ (plain.size(), quick.size());
                size_t first = plain.size();
                bool sounds = false;
                for (size_t i = 0; i < plain.size(); ++i)
                {
                    sounds = sounds || (plain[i] & 0x7fffffffu) != 0;
                    if (first == plain.size() && plain[i] != quick[i])
                        first = i;
                }
                EXPECT_TRUE (sounds) << c.name;
                EXPECT_EQ (first, plain.size()) << c.name << ", lanes " << lanes << (inRuns ? " in runs" : " sample by sample");
            }
}
