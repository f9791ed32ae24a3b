// The bed's slow motion phase (the texture's sway, the moving pad types' timbre) over whole
// cycles: folded at every record, it wraps into [0, 1) and keeps its rate.
#include "engine/BedEngine.h"

#include <gtest/gtest.h>

#include <cmath>

// Blocks of several lengths, each with its record, over more than one cycle at each speed: the
// phase read after each record is the elapsed time's fraction of a cycle.
TEST (BedMotion, ThePhaseWrapsIntoOneCycleAndKeepsItsRate)
{
    constexpr double rate = 48000.0;
    for (const float motion : { 1.0f, 0.6f })
    {
        SCOPED_TRACE (motion);
        BedEngine engine;
        engine.prepare (rate);
        BedEngine::Settings s;
        s.textureMotion = motion;
        const double cyclesPerSecond = 0.025 + 0.15 * (double) motion;
        const int lengths[] = { 1024, 128, 480, 16 };
        long long samples = 0;
        for (int block = 0; samples < (long long) (1.3 * rate / cyclesPerSecond); ++block)
        {
            engine.setSettings (s);
            const double expected = std::fmod ((double) samples * cyclesPerSecond / rate, 1.0);
            ASSERT_GE (engine.motionPhase, 0.0f) << "sample " << samples;
            ASSERT_LT (engine.motionPhase, 1.0f) << "sample " << samples;
            // Near a wrap either side of it is as close.
            const double error = std::abs (engine.motionPhase - expected);
            ASSERT_LT (std::min (error, 1.0 - error), 1.0e-3) << "sample " << samples;
            const int length = lengths[block % 4];
            for (int n = 0; n < length; ++n)
            {
                float l, r, tl, tr;
                engine.tick (l, r, tl, tr);
            }
            samples += length;
        }
    }
}
