// Factory sources installed as the grains' sample: start-up, names, notes, undo and clamping.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "content/SoundLibrary.h"

namespace
{
// Parameters store a normalised 0..1 value, so this maps it back to the parameter's own range for
// comparison in plain units. The id must exist, because the lookup is dereferenced unchecked.
float plainValue (OrvelProcessor& processor, const char* id)
{
    return processor.parameters.getParameter (id)->convertFrom0to1 (processor.parameters.getParameter (id)->getValue());
}
}

TEST (FactorySample, ANewProcessorPlaysSourceZeroWithNoHistory)
{
    ASSERT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
    OrvelProcessor processor;
    EXPECT_EQ (processor.factorySource.load(), 0);
    EXPECT_EQ (processor.sampleName(), juce::String (SoundLibrary::sourceName (0)) + " / factory");
    EXPECT_FLOAT_EQ (plainValue (processor, "sampleNote"), (float) SoundLibrary::sampleNote (0));
    EXPECT_TRUE (processor.undoStack.empty());
    EXPECT_FALSE (processor.modified);

    const auto asset = processor.currentSample();
    ASSERT_NE (asset, nullptr);
    EXPECT_EQ (asset->sampleRate, 48000.0);
    EXPECT_EQ (asset->buffer.getNumSamples(), SoundLibrary::lengthInFrames (0));

    // The default patch sounds once the transport plays.
    processor.parameters.getParameter ("playing")->setValueNotifyingHost (1.0f);
    processor.prepareToPlay (48000.0, 512);
    float peak = 0.0f;
    testing_support::renderBlocks (processor, 512, 200, [&] (const juce::AudioBuffer<float>& b)
    {
        // A failed ASSERT here returns from the lambda only, not from the test, so that block is
        // left out of the peak.
        ASSERT_TRUE (testing_support::allFinite (b));
        peak = std::max (peak, b.getMagnitude (0, b.getNumSamples()));
    });
    EXPECT_GT (peak, 0.01f);
    EXPECT_LE (peak, 1.0f);
}

TEST (FactorySample, LoadingIsOneUndoStepAndClampsTheIndex)
{
    OrvelProcessor processor;
    // Moves the trim off zero so that the check for 0.0 after the load proves a reset. The single
    // undo step expected below also shows that this change records none.
    processor.parameters.getParameter ("trimStart")->setValueNotifyingHost (0.3f);

    processor.loadFactorySample (40);
    // Fatal on failure, since back() on an empty stack is undefined.
    ASSERT_EQ (processor.undoStack.size(), 1u);
    EXPECT_EQ (processor.undoStack.back().label, juce::String ("Load waveform"));
    EXPECT_EQ (processor.factorySource.load(), 40);
    EXPECT_EQ (processor.sampleName(), juce::String (SoundLibrary::sourceName (40)) + " / factory");
    EXPECT_FLOAT_EQ (plainValue (processor, "trimStart"), 0.0f);
    EXPECT_FLOAT_EQ (plainValue (processor, "trimEnd"), 1.0f);
    EXPECT_FLOAT_EQ (plainValue (processor, "sampleNote"), (float) SoundLibrary::sampleNote (40));

    struct Case { int requested, loaded; };
    for (const auto c : { Case { -3, 0 }, Case { 200, 95 }, Case { 95, 95 } })
    {
        processor.loadFactorySample (c.requested);
        EXPECT_EQ (processor.factorySource.load(), c.loaded) << c.requested;
    }

    // The sources so far are 0, 40, 0, 95, 95. Two undos go back over both loads of 95 to the 0
    // that -3 clamped to. If reloading 95 recorded no step, they would end at 40.
    processor.undo();
    processor.undo();
    EXPECT_EQ (processor.factorySource.load(), 0);
}
