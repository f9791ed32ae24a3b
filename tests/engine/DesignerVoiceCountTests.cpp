// Designer voices rendered in runs, whatever their number: a few voices render one by one and
// many in eight lanes at once, and every sample, phase and level choice must keep the bits of
// the same voices rendered sample by sample. The runs take the rows their runtime worked out
// ahead where it did, so rows left over from an earlier, different run lie past the run's end.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/DesignerRuns.h"
#include "engine/SynthDesigner.h"

#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace
{
using SD = SynthDesigner;
using testing_support::bitsOf;

SD::OscillatorSettings oscillator (int shape, float level, float position = 0.45f)
{
    SD::OscillatorSettings o;
    o.shape = shape;
    o.level = level;
    o.position = position;
    o.width = 0.3f;
    o.warp = 0.6f;
    o.ratio = 1.5f;
    o.detune = 20.0f;
    return o;
}

// Every oscillator of a layer: a scanned WAVETABLE between two banks, a PULSE, a SUPERSAW and
// an FM, with pans apart.
SD::Settings layer (float motionDepth, float width, float pan)
{
    SD::Settings s;
    s.enabled = true;
    s.motionRate = 0.7f;
    s.motionDepth = motionDepth;
    s.oscillators[0] = oscillator (SD::wavetable, 0.5f, 0.3f);
    s.oscillators[0].bank = 2;
    s.oscillators[1] = oscillator (SD::pulse, 0.4f);
    s.oscillators[1].width = width;
    s.oscillators[1].pan = pan;
    s.oscillators[2] = oscillator (SD::supersaw, 0.3f);
    s.oscillators[2].tune = 7.0f;
    s.oscillators[3] = oscillator (SD::fm, 0.2f);
    s.oscillators[3].pan = -pan;
    return s;
}

// A runtime as the callback leaves it at a block's start: configured for the block (of
// `blockSamples`, so it works the block's moving values out ahead) and advanced once.
struct Moving
{
    const char* name;
    SD::Runtime runtime;
};

std::vector<Moving> movingRuntimes (int blockSamples)
{
    const auto started = [blockSamples] (const SD::Settings& to, bool glides)
    {
        SD::Runtime r;
        r.prepare (48000.0);
        r.configure (layer (to.motionDepth, 0.3f, 0.2f));
        r.settle();
        // A longer block worked out ahead toward other widths and pans leaves its rows behind.
        r.configure (layer (to.motionDepth, 0.85f, 0.9f));
        if (! r.holdsStill (SD::Runtime::aheadLength))
            for (int n = 0; n < 40; ++n)
                r.advance();
        r.configure (to);
        if (! glides)
            r.settle();
        if (! r.holdsStill (blockSamples))
            r.advance();
        return r;
    };
    return { { "holding", started (layer (0.0f, 0.3f, 0.2f), false) },
             { "scanning", started (layer (0.6f, 0.3f, 0.2f), false) },
             { "gliding width and pans under the scan", started (layer (0.6f, 0.7f, -0.5f), true) } };
}

// Eight voices' phases field by field, each lane a little apart.
std::vector<float> startedLanes()
{
    std::vector<float> phases (SD::Voice::numFields * 8);
    SD::Voice v;
    v.start();
    for (int f = 0; f < SD::Voice::numFields; ++f)
        for (int lane = 0; lane < 8; ++lane)
            phases[(size_t) (f * 8 + lane)] = v.field (f) + 0.07f * (float) lane;
    return phases;
}
}

// One to eight voices (lanes chosen with gaps), at pitches below, inside and above the range
// where a read blends two table levels, through blocks of a full held run's length and of odd
// lengths, the runtime advancing as the callback advances it.
TEST (DesignerVoiceCounts, EveryNumberOfVoicesKeepsTheBitsOfSampleBySample)
{
    const float frequencies[8] = { 55.0f, 230.0f, 330.0f, 98.0f, 1200.0f, 180.0f, 440.0f, 3100.0f };
    const int laneSets[] = { 1 << 6, (1 << 0) | (1 << 5), 0x0b, 0x2d, 0x1f, 0x7b, 0x7f, 0xff };
    const int blocks[] = { SD::heldRowsMax, 37, SD::Runtime::aheadLength, 8, 91 };
    const bool wide = SD::wideVoices;
    for (const bool lanesOn : { true, false })
    {
        SD::wideVoices = wide && lanesOn;
        for (const int lanes : laneSets)
        {
            for (const int first : { 0, 1 })
            {
                std::vector<float> phases = startedLanes(), memo (SD::levelFields * 8, 0.0f);
                auto samplePhases = phases, sampleMemo = memo;
                int n = 0;
                for (const int block : blocks)
                {
                    for (auto& [name, start] : movingRuntimes (block))
                    {
                        const std::string trace = std::string (name) + ", lanes " + std::to_string (lanes) + ", block "
                                                  + std::to_string (block) + (lanesOn ? "" : ", voice by voice");
                        SCOPED_TRACE (trace);
                        ASSERT_TRUE (DesignerRuns::holds (start));
                        // The run starts `first` samples into the block, and the runtime advances
                        // after each sample, as the callback has it.
                        auto inRuns = start, bySample = start;
                        for (int k = 0; k < first; ++k)
                        {
                            float l[8], r[8];
                            SD::tickLanes (phases.data(), 8, frequencies, lanes, inRuns, l, r, memo.data());
                            SD::tickLanes (samplePhases.data(), 8, frequencies, lanes, bySample, l, r, sampleMemo.data());
                            inRuns.advance();
                            bySample.advance();
                        }
                        const int run = block - first;
                        std::vector<float> left ((size_t) run * 8, -1.0f), right ((size_t) run * 8, -1.0f);
                        SD::renderLanes (phases.data(), 8, frequencies, lanes, inRuns, run, left.data(), right.data(), 8, memo.data());
                        for (int k = 0; k < run; ++k, ++n)
                        {
                            float l[8], r[8];
                            SD::tickLanes (samplePhases.data(), 8, frequencies, lanes, bySample, l, r, sampleMemo.data());
                            bySample.advance();
                            for (int lane = 0; lane < 8; ++lane)
                            {
                                const size_t at = (size_t) (k * 8 + lane);
                                if ((lanes & (1 << lane)) == 0)
                                {
                                    ASSERT_EQ (bitsOf (left[at]), bitsOf (-1.0f)) << "lanes left out are not written";
                                    continue;
                                }
                                ASSERT_EQ (bitsOf (left[at]), bitsOf (l[lane])) << "sample " << k << " lane " << lane;
                                ASSERT_EQ (bitsOf (right[at]), bitsOf (r[lane])) << "sample " << k << " lane " << lane;
                            }
                        }
                        for (size_t f = 0; f < phases.size(); ++f)
                            ASSERT_EQ (bitsOf (phases[f]), bitsOf (samplePhases[f])) << "phase field " << f;
                        for (size_t f = 0; f < memo.size(); ++f)
                            ASSERT_EQ (bitsOf (memo[f]), bitsOf (sampleMemo[f])) << "memo field " << f;
                    }
                }
                EXPECT_GT (n, 0);
            }
        }
    }
    SD::wideVoices = wide;
}
