// The designer layers through the real processor: a layer's voice selector hands it to the
// designer, whose share fades in and out over 25 ms and which then sounds the layer's notes.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/SilenceShortcuts.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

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

namespace
{
// What a designer runtime's voices read, and the scan phase that moves it.
struct RuntimeBits
{
    SynthDesigner::Oscillator current[SynthDesigner::numOscillators];
    float modulatedPosition[SynthDesigner::numOscillators];
    float mix, motionDepth, motionPhase;

    explicit RuntimeBits (const SynthDesigner::Runtime& r)
        : mix (r.mix), motionDepth (r.motionDepth), motionPhase (r.motionPhase)
    {
        std::copy (std::begin (r.current), std::end (r.current), std::begin (current));
        std::copy (std::begin (r.modulatedPosition), std::end (r.modulatedPosition), std::begin (modulatedPosition));
    }
    bool operator== (const RuntimeBits& other) const { return std::memcmp (this, &other, sizeof (*this)) == 0; }
};

struct DesignerSession
{
    std::vector<float> output;
    std::vector<RuntimeBits> runtimes;  // every layer's, each tenth of a second
    int heldBlocks = 0;                 // a sounding layer left out of the block's advances
    int landedBlocks = 0;               // a layer advanced all block with every value on its target
};

// Three designer layers (one without scan motion) through glides, an LFO on a scan position and
// one on a warp, a level fade, a scan stopped and started and a layer switched off and on again.
DesignerSession renderDesignerSession (bool shortcuts)
{
    SilenceShortcuts::enabled = shortcuts;
    auto processor = std::make_unique<OrvelProcessor>();
    const auto set = [&] (const char* id, float plain) { testing_support::setPlain (*processor, id, plain); };
    set ("playing", 1.0f);
    processor->applyDesignerVoice (2, 3, 1);   // pad
    processor->applyDesignerVoice (3, 0, 0);   // bass
    processor->applyDesignerVoice (4, 6, 2);   // atmosphere A
    set (SynthDesigner::motionIds[3][1], 0.0f);  // the bass's scan stands still
    set ("bassLevel", 0.8f);
    set ("bassPattern", 1.0f);
    processor->prepareToPlay (48000.0, 128);

    DesignerSession session;
    juce::AudioBuffer<float> buffer (juce::jmax (2, processor->getTotalNumInputChannels()), 128);
    juce::MidiBuffer midi;
    constexpr int blocksPerSecond = 375;
    for (int b = 0; b < 7 * blocksPerSecond; ++b)
    {
        const double seconds = (double) b / blocksPerSecond;
        if (b == 1 * blocksPerSecond)
            set (SynthDesigner::oscIds[2][1][SynthDesigner::fieldPosition], 0.8f);  // a glide of one value
        if (b == 3 * blocksPerSecond / 2)
        {
            set ("lfo1Target", 55.0f);  // PAD OSC 1 SCAN: a new target every block
            set ("lfo1Rate", 3.0f);
            set ("lfo1Depth", 0.4f);
        }
        if (b == 5 * blocksPerSecond / 2)
            set ("lfo1Depth", 0.0f);
        if (b == 2 * blocksPerSecond)
        {
            // A level fades out, a pan moves and an LFO moves atmosphere A's warp every block.
            set (SynthDesigner::oscIds[2][2][SynthDesigner::fieldLevel], 0.0f);
            set (SynthDesigner::oscIds[2][0][SynthDesigner::fieldPan], -0.7f);
            set ("lfo2Target", 75.0f);  // ATMOS A OSC 1 FOLD / FM
            set ("lfo2Rate", 2.0f);
            set ("lfo2Depth", 0.5f);
        }
        if (b == 3 * blocksPerSecond)
            set (SynthDesigner::motionIds[2][1], 0.0f);  // the pad's scan glides to a stop
        if (b == 4 * blocksPerSecond)
            set ("bassVoice", 0.0f);
        if (b == 5 * blocksPerSecond)
            set ("bassVoice", 4.0f);  // back at once, with its values taken as they are
        if (b == 11 * blocksPerSecond / 2)
            set (SynthDesigner::motionIds[2][1], 0.3f);
        buffer.clear();
        midi.clear();
        processor->processBlock (buffer, midi);

        for (int layer = 0; layer < SynthDesigner::numLayers; ++layer)
        {
            const auto& r = processor->designerRuntimes[layer];
            const auto* awake = processor->designerAwake;
            const bool advanced = std::find (awake, awake + processor->numDesignerAwake, layer) != awake + processor->numDesignerAwake;
            session.heldBlocks += ! r.resting() && ! advanced ? 1 : 0;
            session.landedBlocks += advanced && std::memcmp (r.current, r.target, sizeof (r.current)) == 0 ? 1 : 0;
        }
        if (b % (blocksPerSecond / 10) == 0 || seconds > 6.99)
            for (const auto& r : processor->designerRuntimes)
                session.runtimes.emplace_back (r);
        for (int n = 0; n < 128; ++n)
            for (int ch = 0; ch < 2; ++ch)
                session.output.push_back (buffer.getSample (ch, n));
    }
    SilenceShortcuts::enabled = true;
    return session;
}
}

// Landed values and still blocks taken at once render the same bits, and leave every runtime's
// state the same, as stepping every value of every runtime sample by sample.
TEST (DesignerLayerShortcuts, LandedAndStillRuntimesKeepEveryBit)
{
    const auto stepped = renderDesignerSession (false);
    const auto shortcut = renderDesignerSession (true);

    EXPECT_EQ (stepped.heldBlocks, 0);
    EXPECT_GT (shortcut.heldBlocks, 3 * 375);     // the bass, whose scan stands still, most of the time
    EXPECT_GT (shortcut.landedBlocks, 3 * 375);   // the scanning layers between their glides

    double energy = 0.0;
    for (float v : shortcut.output)
        energy += (double) v * v;
    EXPECT_GT (energy / (double) shortcut.output.size(), 1.0e-6) << "the layers sound";

    ASSERT_EQ (shortcut.output.size(), stepped.output.size());
    size_t firstDifference = stepped.output.size();
    for (size_t i = 0; i < stepped.output.size() && firstDifference == stepped.output.size(); ++i)
        if (std::memcmp (&shortcut.output[i], &stepped.output[i], sizeof (float)) != 0)
            firstDifference = i;
    EXPECT_EQ (firstDifference, stepped.output.size()) << "first difference at " << firstDifference / 2 / 48000.0 << " s";
    ASSERT_EQ (shortcut.runtimes.size(), stepped.runtimes.size());
    for (size_t i = 0; i < stepped.runtimes.size(); ++i)
        EXPECT_TRUE (shortcut.runtimes[i] == stepped.runtimes[i]) << "layer " << i % 6 << " at check " << i / 6;
}
