// The variation dice: seventeen controls nudged inside their ranges and a new seed, as one step.
#include <gtest/gtest.h>

#include "TestSupport.h"

#include <algorithm>
#include <vector>

using testing_support::plainValue;
using testing_support::setPlain;

namespace
{
// One plain-unit range per control, keyed by parameter id, so setup, range checks, snapshots and
// the nothing-else-moved check all walk the same table. Size and seed are handled apart from it:
// the size range depends on the starting size, and the seed gets a new whole number.
struct Nudged { const char* id; float low, high, outside; };

// The ranges a variation draws from, each with a starting value outside it.
const Nudged ranges[] = {
    { "position", 0.18f, 0.78f, 0.95f },
    { "scatter", 0.1f, 0.3f, 0.9f },
    { "pitchScatter", 0.0f, 0.35f, 5.0f },
    { "density", 4.0f, 8.0f, 40.0f },
    { "roamSpeed", 0.006f, 0.014f, 0.3f },
    { "wander", 0.03f, 0.14f, 0.8f },
    { "brightness", 0.2f, 0.38f, 0.9f },
    { "probability", 0.85f, 1.0f, 0.2f },
    { "rotation", -24.0f, 24.0f, 80.0f },
    { "gravity", 20.0f, 38.0f, 70.0f },
    { "padBrightness", 0.18f, 0.34f, 0.9f },
    { "padDetune", 0.06f, 0.18f, 0.9f },
    { "textureMotion", 0.08f, 0.25f, 0.9f },
    { "textureDensity", 0.12f, 0.28f, 0.9f },
    { "shimmer", 0.06f, 0.16f, 0.9f },
    { "feedback", 0.25f, 0.40f, 0.8f },
};

// Every table control starts out of range, so expectInside can pass only if the variation moved
// each of them.
void startOutside (OrvelProcessor& processor, float size)
{
    for (const auto& r : ranges)
        setPlain (processor, r.id, r.outside);
    setPlain (processor, "size", size);
    setPlain (processor, "seed", 1.0f);
}

void expectInside (OrvelProcessor& processor, float sizeLow, float sizeHigh)
{
    for (const auto& r : ranges)
    {
        const float v = plainValue (processor, r.id);
        // The tolerance scales with the width of the range, so wide and narrow controls are held
        // equally tight: rotation spans 48 and may miss a bound by 0.00048, position spans 0.6 and
        // may miss by 0.000006.
        const float slack = (r.high - r.low) * 1.0e-5f;
        EXPECT_GE (v, r.low - slack) << r.id;
        EXPECT_LE (v, r.high + slack) << r.id;
    }
    EXPECT_GE (plainValue (processor, "size"), sizeLow - 0.01f);
    EXPECT_LE (plainValue (processor, "size"), sizeHigh + 0.01f);
    const float seed = plainValue (processor, "seed");
    EXPECT_GE (seed, 1.0f);
    EXPECT_LE (seed, 9999.0f);
    EXPECT_EQ (seed, std::floor (seed));
}

// Values come in table order, then size, then seed. Callers compare whole vectors exactly, so one
// differing control makes two snapshots unequal.
std::vector<float> variedValues (OrvelProcessor& processor)
{
    std::vector<float> values;
    for (const auto& r : ranges)
        values.push_back (plainValue (processor, r.id));
    values.push_back (plainValue (processor, "size"));
    values.push_back (plainValue (processor, "seed"));
    return values;
}
}

TEST (VariationDice, OneUndoStepInsideTheRangesEvenWithEveryLockOn)
{
    // Size ranges: 0.85 s .. 1.15 s, kept between 350 and 1500 ms, even when that turns them over.
    struct Case { float size, low, high; bool locked; };
    // At 200 ms the factors give 170 to 230; raising the low end to 350 puts it above the high
    // end, so the accepted span is 230 to 350. At 2000 ms they give 1700 to 2300, and the cap of
    // 1500 leaves 1500 to 1700. At 800 ms neither limit matters.
    const Case cases[] = {
        { 200.0f, 230.0f, 350.0f, false },
        { 2000.0f, 1500.0f, 1700.0f, false },
        { 800.0f, 680.0f, 920.0f, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "size " << c.size);
        OrvelProcessor processor;
        startOutside (processor, c.size);
        if (c.locked)
            for (auto* id : { "lockSound", "lockHarmony", "lockMix", "lockRhythm" })
                setPlain (processor, id, 1.0f);
        const auto before = processor.editState();
        const auto beforeValues = variedValues (processor);
        // Counted after the setup, so only steps added by the variation show in the difference.
        const size_t steps = processor.undoStack.size();

        processor.makeVariation();
        expectInside (processor, c.low, c.high);
        // This must stop the test on failure, because the next line reads the last step.
        ASSERT_EQ (processor.undoStack.size(), steps + 1);
        EXPECT_EQ (processor.undoStack.back().label, juce::String ("Variation"));
        // The starting seed of 1 already lies within 1 to 9999, so the range check alone would
        // miss an unchanged seed.
        EXPECT_NE (plainValue (processor, "seed"), 1.0f);

        // Nothing else moves.
        const auto after = processor.editState();
        const auto& all = processor.getParameters();
        for (int i = 0; i < all.size(); ++i)
        {
            const auto id = dynamic_cast<juce::AudioProcessorParameterWithID*> (all[i])->paramID;
            const bool varied = id == "size" || id == "seed"
                             || std::any_of (std::begin (ranges), std::end (ranges), [&] (const Nudged& r) { return id == r.id; });
            if (! varied)
                EXPECT_EQ (after.parameterValues[(size_t) i], before.parameterValues[(size_t) i]) << id;
        }

        processor.undo();
        EXPECT_TRUE (OrvelProcessor::sameSound (processor.editState(), before));
        EXPECT_EQ (variedValues (processor), beforeValues);
    }
}

TEST (VariationDice, ConsecutiveVariationsDiffer)
{
    OrvelProcessor processor;
    processor.makeVariation();
    const auto first = variedValues (processor);
    processor.makeVariation();
    EXPECT_NE (variedValues (processor), first);

    // From the same seed parameter a second time: the counter still makes it another variation.
    processor.undo();
    // Two variations need two undos to get back to the values before the first.
    processor.undo();
    const auto start = variedValues (processor);
    processor.makeVariation();
    const auto again = variedValues (processor);
    EXPECT_NE (again, first);
    EXPECT_NE (again, start);
}
