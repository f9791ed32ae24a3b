#include "engine/GrainEngine.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// A tick leaves out the output gain's glide step while the gain holds and its settings stay.
// Whichever of those settings moves, the gain must glide on exactly as the plain glide step
// (idleTick) takes it, bit for bit.
TEST (GrainGain, TickGlidesOnWhenAnySettingOfTheGainMoves)
{
    struct Case
    {
        const char* name;
        std::function<void (GrainEngine::Settings&)> change;
    };
    const Case cases[] = {
        { "gain", [] (GrainEngine::Settings& s) { s.gain = 0.35f; } },
        { "size", [] (GrainEngine::Settings& s) { s.size = 900.0f; } },
        { "density", [] (GrainEngine::Settings& s) { s.density = 4.0f; } },
        { "envelope", [] (GrainEngine::Settings& s) { s.envelope = 3; } },
        // Past the last envelope it counts as the last: the gain stays where it is.
        { "envelope past the last", [] (GrainEngine::Settings& s) { s.envelope = 9; } },
        { "negative zero gain", [] (GrainEngine::Settings& s) { s.gain = -0.0f; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto ticked = std::make_unique<GrainEngine>();
        auto plain = std::make_unique<GrainEngine>();
        ticked->prepare (48000.0);
        plain->prepare (48000.0);

        GrainEngine::Settings s;
        s.gate = false;  // no grain: the output is the gain's business alone
        s.envelope = 0;
        s.density = 30.0f;
        s.size = 200.0f;
        s.gain = 0.6f;
        bool changed = false;
        int heldFor = 0;
        for (int n = 0; n < 120000; ++n)
        {
            if (n == 60000)
            {
                // The glide has landed: the step is being left out.
                ASSERT_GT (heldFor, 1000);
                c.change (s);
                changed = true;
            }
            const float before = ticked->gain;
            float left, right;
            ticked->tick (0.0f, 0.0f, left, right, s);
            plain->idleTick (s);
            ASSERT_EQ (testing_support::bitsOf (ticked->gain), testing_support::bitsOf (plain->gain)) << "sample " << n;
            heldFor = ticked->gain == before ? heldFor + 1 : 0;
        }
        EXPECT_TRUE (changed);
    }
}
