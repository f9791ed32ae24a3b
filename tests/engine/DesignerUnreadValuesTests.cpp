// A designer runtime takes a block's glide steps at once for the values no voice reads (a
// position without WAVETABLE, a width without PULSE, a warp without WAVEFOLD or FM). An
// oscillator resting between two shapes reads what either shape reads, so those values must
// glide sample by sample as they do without the shortcut.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/DesignerRuns.h"
#include "engine/SilenceShortcuts.h"
#include "engine/SynthDesigner.h"

#include <cstdint>
#include <vector>

namespace
{
using SD = SynthDesigner;
using testing_support::bitsOf;

struct Case
{
    float shape;  // resting between two shapes; the second reads the value
    int field;    // the value that glides
    const char* name;
};

// The value the voices read for oscillator 0 after each of a few blocks' samples, from a runtime
// resting between two shapes whose value glides to a new setting; the callback's order: the
// block's configuration and check, then an advance per sample while not held still.
std::vector<uint32_t> readValues (const Case& c, bool shortcuts)
{
    SilenceShortcuts::enabled = shortcuts;
    SD::Settings s;
    s.enabled = true;
    s.oscillators[0].shape = (int) c.shape;
    s.oscillators[0].level = 0.5f;
    s.oscillators[0].position = 0.2f;
    s.oscillators[0].width = 0.2f;
    s.oscillators[0].warp = 0.2f;
    SD::Runtime r;
    r.prepare (48000.0);
    r.configure (s);
    r.current[0].shape = r.target[0].shape = c.shape;
    r.settle();
    s.oscillators[0].position = s.oscillators[0].width = s.oscillators[0].warp = 0.9f;

    std::vector<uint32_t> read;
    for (int block = 0; block < 4; ++block)
    {
        r.configure (s);
        r.current[0].shape = r.target[0].shape = c.shape;
        r.moving = DesignerRuns::differing (r.current, r.target);
        const bool still = r.holdsStill (64);
        for (int k = 0; k < 64; ++k)
        {
            if (! still)
                r.advance();
            const float value = c.field == SD::fieldPosition ? r.modulatedPosition[0]
                              : c.field == SD::fieldWidth    ? r.current[0].width
                                                             : r.current[0].warp;
            read.push_back (bitsOf (value));
        }
    }
    SilenceShortcuts::enabled = true;
    return read;
}
}

TEST (DesignerUnreadValues, AValueTheNeighbourShapeReadsGlidesSampleBySample)
{
    const Case cases[] = { { 3.5f, SD::fieldPosition, "SINE toward WAVETABLE" },
                           { 0.5f, SD::fieldWidth, "SAW toward PULSE" },
                           { 7.5f, SD::fieldWarp, "ORGAN toward WAVEFOLD" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto plain = readValues (c, false);
        const auto quick = readValues (c, true);
        ASSERT_EQ (quick.size(), plain.size());
        EXPECT_NE (plain.front(), plain[40]) << "the value glides inside the first block";
        size_t first = 0;
        while (first < plain.size() && quick[first] == plain[first])
            ++first;
        EXPECT_EQ (first, plain.size()) << "the first sample that differs";
    }
}
