// The designer layers through the real processor: a layer's voice selector hands it to the
// designer, whose share fades in and out over 25 ms and which then sounds the layer's notes.
#include <gtest/gtest.h>

#include "TestSupport.h"

namespace
{
struct DesignerLayer : ::testing::Test
{
    OrvelProcessor processor;
    juce::AudioBuffer<float> buffer { 2, 240 };  // 5 ms at 48 kHz

    void SetUp() override
    {
        processor.prepareToPlay (48000.0, 240);
        set ("bassLevel", 1.0f);
        set ("grainOn", 0.0f);
        set ("bassMode", 1.0f);  // MIDI bass on channel 2
    }

    void set (const char* id, float plain) { testing_support::setPlain (processor, id, plain); }

    void render (int blocks, const juce::MidiBuffer& midi = {})
    {
        for (int b = 0; b < blocks; ++b)
        {
            auto events = b == 0 ? midi : juce::MidiBuffer();
            buffer.clear();
            processor.processBlock (buffer, events);
        }
    }
};
}

TEST_F (DesignerLayer, TheBassDesignerFadesInPlaysTheNoteAndFadesOut)
{
    const auto& runtime = processor.designerRuntimes[3];
    render (2);
    EXPECT_TRUE (runtime.resting());

    // The designer voice: no internal timbre is left, so what sounds is the designer.
    set ("bassVoice", 4.0f);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (2, 60, (juce::uint8) 127), 0);
    render (5, midi);  // 25 ms: one time constant
    EXPECT_NEAR (runtime.mix, 1.0 - std::exp (-1.0), 0.01);
    render (200);
    // The share lands exactly on 1 (a plain single-precision glide stalls about 4e-5 short).
    EXPECT_EQ (runtime.mix, 1.0f);
    EXPECT_GT (processor.channelPeaks[6].load(), 0.05f) << "the designer bass sounds";

    // Back to an internal timbre: the share falls to exactly 0 within 0.3 s and rests.
    set ("bassVoice", 0.0f);
    render (60);
    EXPECT_TRUE (runtime.resting());
}

TEST_F (DesignerLayer, EveryLayerFollowsItsOwnSelector)
{
    const char* selectors[6] = { "grainSynthOn", "instrument", "padType", "bassVoice", "textureType", "textureTypeB" };
    const float designer[6] = { 1, 17, 9, 4, 35, 35 };
    for (int layer = 0; layer < 6; ++layer)
    {
        set (selectors[layer], designer[layer]);
        render (2);
        for (int other = 0; other < 6; ++other)
            EXPECT_EQ (processor.designerRuntimes[other].mixTarget, other == layer ? 1.0f : 0.0f) << layer << " " << other;
        set (selectors[layer], 0.0f);
        render (80);
    }
}
