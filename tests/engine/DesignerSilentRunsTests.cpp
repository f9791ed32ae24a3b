// A run in which none of a voice's oscillators sounds still writes silence over whatever its
// rows held before, and steps the phases as the sample-by-sample path does.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/SynthDesigner.h"

#include <string>
#include <vector>

namespace
{
using SD = SynthDesigner;
using testing_support::bitsOf;

SD::Settings layerAt (float level)
{
    SD::Settings s;
    s.enabled = true;
    for (int i = 0; i < SD::numOscillators; ++i)
    {
        s.oscillators[i].shape = i == 0 ? SD::wavetable : i == 1 ? SD::saw : i == 2 ? SD::supersaw : SD::sine;
        s.oscillators[i].level = level;
    }
    return s;
}
}

// Each case leaves nothing sounding in a different way: no pitch, every level off, or a pitch
// whose steps are all past the highest a shape reads. A few voices render one at a time.
TEST (DesignerSilentRuns, RunsWithNothingSoundingWriteSilence)
{
    struct Case
    {
        const char* name;
        float frequency, level;
    };
    const Case cases[] = { { "no pitch", 0.0f, 0.5f }, { "levels off", 220.0f, 0.0f }, { "above every shape", 30000.0f, 0.5f } };
    const int lanes = (1 << 1) | (1 << 4);
    for (const auto& c : cases)
    {
        for (const int run : { SD::heldRowsMax, 37 })
        {
            SCOPED_TRACE (std::string (c.name) + ", run " + std::to_string (run));
            SD::Runtime runtime;
            runtime.prepare (48000.0);
            runtime.configure (layerAt (c.level));
            runtime.settle();

            std::vector<float> phases (SD::Voice::numFields * 8);
            SD::Voice v;
            v.start();
            for (int f = 0; f < SD::Voice::numFields; ++f)
                for (int lane = 0; lane < 8; ++lane)
                    phases[(size_t) (f * 8 + lane)] = v.field (f) + 0.05f * (float) lane;
            auto samplePhases = phases;
            const float frequency[8] = { c.frequency, c.frequency, c.frequency, c.frequency,
                                         c.frequency, c.frequency, c.frequency, c.frequency };

            // A sounding run just before, as in a grain group where one voice follows another:
            // what it summed must not reach the silent run.
            {
                SD::Runtime loud;
                loud.prepare (48000.0);
                loud.configure (layerAt (0.5f));
                loud.settle();
                auto loudPhases = phases;
                const float loudFrequency[8] = { 330.0f, 330.0f, 330.0f, 330.0f, 330.0f, 330.0f, 330.0f, 330.0f };
                std::vector<float> l ((size_t) run * 8), r ((size_t) run * 8);
                SD::renderLanes (loudPhases.data(), 8, loudFrequency, lanes, loud, run, l.data(), r.data(), 8, nullptr);
                ASSERT_NE (bitsOf (l[8 * 5 + 1]), bitsOf (0.0f));
            }
            // Rows left over from an earlier run: a silent run must not keep them.
            std::vector<float> left ((size_t) run * 8, 0.25f), right ((size_t) run * 8, -0.25f);
            SD::renderLanes (phases.data(), 8, frequency, lanes, runtime, run, left.data(), right.data(), 8, nullptr);
            for (int k = 0; k < run; ++k)
                for (int lane = 0; lane < 8; ++lane)
                {
                    const size_t at = (size_t) (k * 8 + lane);
                    const bool rendered = (lanes & (1 << lane)) != 0;
                    ASSERT_EQ (bitsOf (left[at]), bitsOf (rendered ? 0.0f : 0.25f)) << "sample " << k << " lane " << lane;
                    ASSERT_EQ (bitsOf (right[at]), bitsOf (rendered ? 0.0f : -0.25f)) << "sample " << k << " lane " << lane;
                }

            for (int k = 0; k < run; ++k)
            {
                float l[8], r[8];
                SD::tickLanes (samplePhases.data(), 8, frequency, lanes, runtime, l, r, nullptr);
            }
            for (size_t f = 0; f < phases.size(); ++f)
                ASSERT_EQ (bitsOf (phases[f]), bitsOf (samplePhases[f])) << "phase field " << f;
        }
    }
}
