// Helpers for tests that edit the processor's sound the way the interface does.
#pragma once

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "core/OrvelProcessor.h"

struct EditTesting
{
    static juce::RangedAudioParameter& parameter (OrvelProcessor& processor, const char* id)
    {
        auto* p = processor.parameters.getParameter (id);
        if (p == nullptr)
            ADD_FAILURE() << "no parameter " << id;
        return p != nullptr ? *p : *processor.parameters.getParameter ("tempo");
    }

    static float value (OrvelProcessor& processor, const char* id) { return parameter (processor, id).getValue(); }

    // A control drag: one gesture around the change, as attachments make it.
    static void drag (OrvelProcessor& processor, const char* id, float normalised)
    {
        auto& p = parameter (processor, id);
        p.beginChangeGesture();
        p.setValueNotifyingHost (normalised);
        p.endChangeGesture();
    }

    // A distinct two-channel sample whose left channel is `level` throughout.
    static void install (OrvelProcessor& processor, float level, const juce::String& name, double rate = 48000.0,
                         int frames = 64)
    {
        juce::AudioBuffer<float> buffer (2, frames);
        for (int n = 0; n < frames; ++n)
        {
            buffer.setSample (0, n, level);
            buffer.setSample (1, n, -level);
        }
        processor.installSample (std::move (buffer), rate, name);
    }

    // Normalised values survive a round trip through a parameter's own units only to ~1e-7.
    static void expectSameValues (const std::vector<float>& actual, const std::vector<float>& expected)
    {
        ASSERT_EQ (actual.size(), expected.size());
        for (size_t i = 0; i < actual.size(); ++i)
            EXPECT_NEAR (actual[i], expected[i], 1.0e-6f) << "parameter " << i;
    }
};
