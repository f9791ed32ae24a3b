// The full-patch dice through the processor: one undo step, the transport kept, the status text
// and the seed drawn from the system generator.
#include <gtest/gtest.h>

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
        const auto before = processor.editState();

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

        processor.undo();
        EXPECT_TRUE (OrvelProcessor::sameSound (processor.editState(), before));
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
    auto& system = juce::Random::getSystemRandom();
    for (juce::int64 start : { 77, 4242 })
    {
        system.setSeed (start);
        juce::Random copy (start);
        const auto expected = (uint32_t) (uint64_t) copy.nextInt64();

        OrvelProcessor processor;
        setPlain (processor, "lockSound", 1.0f);   // skips the synthesis
        system.setSeed (start);
        processor.rollAmbientPatch (0);
        EXPECT_FLOAT_EQ (plainValue (processor, "seed"), (float) (expected % 9999u + 1u));
        EXPECT_FLOAT_EQ (plainValue (processor, "tempo"), (float) AmbientPatches::roll (expected).tempo);
    }
}
