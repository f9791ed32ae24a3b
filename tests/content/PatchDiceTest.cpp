// The full-patch dice through the processor: one undo step, the transport kept, the status text
// and the seed drawn from the system generator.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "TestSupport.h"

using testing_support::plainValue;
using testing_support::setPlain;

TEST (PatchDice, OneUndoStepThatKeepsTheTransport)
{
    for (float playing : { 0.0f, 1.0f })
    {
        SCOPED_TRACE (playing);
        OrvelProcessor processor;
        setPlain (processor, "playing", playing);
        setPlain (processor, "bassGlide", 200.0f);
        processor.preset = 12;
        const auto replays = processor.replayCounter.load();
        std::vector<float> before;
        for (auto* parameter : processor.getParameters())
            before.push_back (parameter->getValue());
        const auto sampleBefore = processor.sampleName();

        processor.rollAmbientPatch (12345);
        ASSERT_EQ (processor.undoStack.size(), 1u);
        EXPECT_EQ (processor.undoStack.back().label, juce::String ("Roll full ambient patch"));
        EXPECT_FLOAT_EQ (plainValue (processor, "playing"), playing);
        EXPECT_EQ (processor.preset.load(), -1);
        EXPECT_EQ (processor.replayCounter.load(), replays + 1);
        EXPECT_FLOAT_EQ (plainValue (processor, "bassGlide"), 0.0f);
        EXPECT_FLOAT_EQ (plainValue (processor, "seed"), 2347.0f);
        EXPECT_FLOAT_EQ (plainValue (processor, "tempo"), 46.0f);
        EXPECT_FLOAT_EQ (plainValue (processor, "root"), 7.0f);
        EXPECT_EQ (processor.factorySource.load(), 58) << "the rolled row's source";

        // Undo installs a copy of the old sample, so compare what it sounds like by name and values.
        processor.undo();
        std::vector<float> after;
        for (auto* parameter : processor.getParameters())
            after.push_back (parameter->getValue());
        EXPECT_EQ (after, before);
        EXPECT_EQ (processor.sampleName(), sampleBefore);
        EXPECT_EQ (processor.preset.load(), 12);
    }
}

TEST (PatchDice, StatusNamesTheSampleAndThePulse)
{
    OrvelProcessor processor;
    processor.loadFactorySample (41);
    ASSERT_EQ (processor.sampleName(), juce::String ("Silk Harmonics / factory"));
    setPlain (processor, "lockSound", 1.0f);
    EXPECT_EQ (processor.rollAmbientPatch (12345), juce::String ("Silk Harmonics / 3 in 12"));
    EXPECT_EQ (processor.factorySource.load(), 41) << "the sound lock keeps the sample";

    // The rhythm lock puts back a quarter-note pulse.
    setPlain (processor, "rhythm", 2.0f);
    setPlain (processor, "lockRhythm", 1.0f);
    EXPECT_EQ (processor.rollAmbientPatch (12345), juce::String ("Silk Harmonics / pulse kept"));

    // With no sample installed the status still reads.
    std::atomic_store (&processor.sampleAsset, std::shared_ptr<const OrvelProcessor::SampleAsset>());
    setPlain (processor, "lockRhythm", 0.0f);
    EXPECT_EQ (processor.rollAmbientPatch (12345), juce::String ("No sample loaded / 3 in 12"));
}

TEST (PatchDice, SeedZeroDrawsFromTheSystemGenerator)
{
    // Seed 0 asks the system generator; three rolls landing on one seed of 9999 would be a fault.
    OrvelProcessor processor;
    setPlain (processor, "lockSound", 1.0f);   // skips the synthesis
    std::set<float> seeds;
    for (int roll = 0; roll < 3; ++roll)
    {
        processor.rollAmbientPatch (0);
        const auto seed = plainValue (processor, "seed");
        EXPECT_GE (seed, 1.0f);
        EXPECT_LE (seed, 9999.0f);
        seeds.insert (seed);
    }
    EXPECT_GT (seeds.size(), 1u);
}
