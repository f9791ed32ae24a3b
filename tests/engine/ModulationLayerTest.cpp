// Modulation through the real processor: offsets move the modulated value within the
// parameter's range and reach the engines; untargeted reads are untouched.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/AllocationCounter.h"

namespace
{
// Destination items of the LFO and route targets.
constexpr float pitchTarget = 4, drumDensityTarget = 30, drumToneTarget = 31, bassToneTarget = 38;

struct ModulationLayer : ::testing::Test
{
    OrvelProcessor processor;

    void SetUp() override { processor.prepareToPlay (48000.0, 128); }

    void set (const char* id, float plain) { testing_support::setPlain (processor, id, plain); }

    // A square LFO synced to one beat: with the transport stopped at 0 it reads +1.
    void squareLfo (int n, float target, float depth)
    {
        set (OrvelProcessor::lfoIds[n][1], 3.0f);
        set (OrvelProcessor::lfoIds[n][2], target);
        set (OrvelProcessor::lfoIds[n][3], depth);
        set (OrvelProcessor::indexedId ("lfoClock", n, 0), 1.0f);
    }

    void render() { testing_support::renderBlocks (processor, 128, 1); }
};
}

TEST_F (ModulationLayer, OffsetsMoveTheValueWithinItsRangeAndReachTheEngines)
{
    set ("drumTone", 0.8f);
    squareLfo (0, drumToneTarget, 1.0f);   // +0.5: clamped at the top
    squareLfo (1, pitchTarget, 0.5f);      // +0.25 of -24..24
    squareLfo (2, drumDensityTarget, 0.0f); // depth 0: no offset at all
    render();
    EXPECT_FLOAT_EQ (processor.lfoValues[0].load(), 1.0f);
    EXPECT_FLOAT_EQ (processor.modulatedValue ("drumTone"), 1.0f);
    EXPECT_FLOAT_EQ (processor.drums.getSettings().tone, 1.0f);
    EXPECT_FLOAT_EQ (processor.modulatedValue ("pitch"), 12.0f);

    // Unmodulated reads are the effective value bit for bit, floats, choices and switches.
    for (const char* id : { "drumDensity", "drumKit", "drumsOn", "bassVoice", "tempo" })
        EXPECT_EQ (processor.modulatedValue (id), processor.effectiveValue (id)) << id;

    // A negative depth inverts; two sources on one destination add before the clamp.
    squareLfo (0, drumToneTarget, -1.0f);
    render();
    EXPECT_FLOAT_EQ (processor.modulatedValue ("drumTone"), 0.3f);
    squareLfo (1, drumToneTarget, -1.0f);
    render();
    EXPECT_FLOAT_EQ (processor.modulatedValue ("drumTone"), 0.0f);
}

TEST_F (ModulationLayer, RoutesFromAnLfoAndFromTheInputEnvelope)
{
    squareLfo (0, 0.0f, 0.0f);  // LFO 1 runs with no destination of its own
    set (OrvelProcessor::indexedId ("response", 3, 1), bassToneTarget); // route 3's source is "LFO 1"
    set (OrvelProcessor::indexedId ("response", 3, 2), 1.0f);
    render();
    EXPECT_FLOAT_EQ (processor.routeValues[3].load(), 1.0f);
    EXPECT_FLOAT_EQ (processor.modulatedValue ("bassTone"), 0.75f);
    for (int b = 0; b < 160; ++b) // 0.43 s: ten of the tone's 40 ms time constants
        render();
    EXPECT_NEAR (processor.bass.toneSmooth, 0.75f, 1e-3f) << "the bass's tone follows the modulated value";

    // The input envelope takes twice the block's input peak; a route reads it a block later,
    // and it decays by 8 nepers a second.
    juce::AudioBuffer<float> buffer (2, 128);
    juce::MidiBuffer midi;
    buffer.clear();
    buffer.setSample (0, 5, 0.2f);
    processor.processBlock (buffer, midi);
    render();
    EXPECT_FLOAT_EQ (processor.routeValues[2].load(), 0.4f);
    render();
    EXPECT_NEAR (processor.routeValues[2].load(), 0.4f * std::exp (-8.0f * 128.0f / 48000.0f), 1e-6f);
}

TEST_F (ModulationLayer, DrumsBassAndModulationRenderWithoutAllocating)
{
    set ("playing", 1.0f);
    set ("drumsOn", 1.0f);
    set ("bassLevel", 1.0f);
    set ("bassMode", 1.0f);
    squareLfo (0, drumToneTarget, 1.0f);
    squareLfo (1, bassToneTarget, -0.5f);
    juce::AudioBuffer<float> buffer (2, 128);
    juce::MidiBuffer midi;
    midi.ensureSize (1024);
    for (int b = 0; b < 200; ++b)
    {
        buffer.clear();
        midi.clear();
        midi.addEvent (juce::MidiMessage::noteOn (2, 40 + b % 12, (juce::uint8) 90), 3);
        midi.addEvent (juce::MidiMessage::pitchWheel (2, 100 * b), 7);
        AllocationCounter counter;
        processor.processBlock (buffer, midi);
        ASSERT_EQ (counter.count(), 0u) << "block " << b;
        ASSERT_TRUE (testing_support::allFinite (buffer));
    }
}
