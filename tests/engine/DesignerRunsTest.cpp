// Designer voices rendered ahead in runs: a session with every layer on its designer renders the
// same bits whether the voices render in runs or sample by sample, through blocks of odd sizes,
// glides, a scanning wavetable, positions, widths and warps modulated every block, level and pan
// fades, a layer handed back and taken again, and notes that come and go.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/DesignerRuns.h"

#include <memory>
#include <vector>

namespace
{
using testing_support::setPlain;

void designerLayer (OrvelProcessor& p, int layer, int shape)
{
    for (int osc = 0; osc < SynthDesigner::numOscillators; ++osc)
    {
        const auto* ids = SynthDesigner::oscIds[layer][osc];
        setPlain (p, ids[SynthDesigner::fieldShape], (float) ((shape + osc) % SynthDesigner::numShapes));
        setPlain (p, ids[SynthDesigner::fieldLevel], 0.5f);
        setPlain (p, ids[SynthDesigner::fieldTune], (float) (osc * 7 % 12));
    }
    setPlain (p, OrvelProcessor::designPreviousIds[1][layer], (float) SynthDesigner::designerValues[layer]);
}

std::vector<float> render (bool runs)
{
    DesignerRuns::enabled = runs;
    auto processor = std::make_unique<OrvelProcessor>();
    auto& p = *processor;
    setPlain (p, "playing", 1.0f);
    for (auto [id, value] : { std::pair { "grainOn", 1.0f }, { "density", 60.0f }, { "size", 300.0f }, { "orbOn", 1.0f },
                              { "balls", 8.0f }, { "probability", 1.0f }, { "padOn", 1.0f }, { "padVolume", 0.8f },
                              { "bassLevel", 1.0f }, { "textureOn", 1.0f }, { "textureBOn", 1.0f }, { "textureVolume", 0.8f },
                              { "textureType", 35.0f }, { "textureTypeB", 35.0f }, { "textureBlend", 0.5f } })
        setPlain (p, id, value);
    // Every shape somewhere; the pad's WAVETABLE scans.
    for (int layer = 0; layer < SynthDesigner::numLayers; ++layer)
        designerLayer (p, layer, 2 * layer);
    setPlain (p, SynthDesigner::oscIds[2][0][SynthDesigner::fieldShape], (float) SynthDesigner::wavetable);
    setPlain (p, SynthDesigner::motionIds[2][1], 0.5f);
    // LFOs move the first oscillators' morphs every block: the grains' PULSE width, the bass's FM
    // and the Asterism's WAVEFOLD warps, atmosphere A's WAVETABLE position.
    struct Route { int layer, shape, destination; };
    const Route routes[] = { { 0, SynthDesigner::pulse, 77 }, { 3, SynthDesigner::fm, 74 }, { 1, SynthDesigner::wavefold, 72 },
                             { 4, SynthDesigner::wavetable, 63 } };
    for (int n = 0; n < 4; ++n)
    {
        setPlain (p, SynthDesigner::oscIds[routes[n].layer][0][SynthDesigner::fieldShape], (float) routes[n].shape);
        setPlain (p, OrvelProcessor::lfoIds[n][0], 2.0f + (float) n);
        setPlain (p, OrvelProcessor::lfoIds[n][2], (float) routes[n].destination);
        setPlain (p, OrvelProcessor::lfoIds[n][3], 0.7f);
    }
    p.prepareToPlay (48000.0, 512);

    std::vector<float> output;
    const int sizes[] = { 128, 37, 333, 16, 512, 1 };
    juce::MidiBuffer midi;
    int rendered = 0, b = 0;
    while (rendered < 3 * 48000)
    {
        const int n = sizes[b++ % 6];
        if (rendered < 48000 && rendered + n >= 48000)
        {
            // A tune glides every grain voice; the atmosphere B layer is handed back and fades.
            setPlain (p, SynthDesigner::oscIds[0][1][SynthDesigner::fieldTune], 5.0f);
            setPlain (p, OrvelProcessor::designPreviousIds[1][5], 0.0f);
        }
        if (rendered < 96000 && rendered + n >= 96000)
        {
            // The grains' designer is handed back and taken again within a few blocks.
            setPlain (p, OrvelProcessor::designPreviousIds[1][0], 0.0f);
            setPlain (p, OrvelProcessor::designPreviousIds[1][5], (float) SynthDesigner::designerValues[5]);
        }
        if (rendered < 100000 && rendered + n >= 100000)
            setPlain (p, OrvelProcessor::designPreviousIds[1][0], (float) SynthDesigner::designerValues[0]);
        if (rendered < 60000 && rendered + n >= 60000)
        {
            // Levels fade out and in and pans move on the pad, the bass and the grains.
            for (int layer : { 0, 2, 3 })
            {
                setPlain (p, SynthDesigner::oscIds[layer][1][SynthDesigner::fieldLevel], 0.0f);
                setPlain (p, SynthDesigner::oscIds[layer][2][SynthDesigner::fieldLevel], 0.9f);
                setPlain (p, SynthDesigner::oscIds[layer][3][SynthDesigner::fieldPan], -0.8f);
            }
        }
        if (rendered < 120000 && rendered + n >= 120000)
            for (int layer : { 0, 2, 3 })
                setPlain (p, SynthDesigner::oscIds[layer][1][SynthDesigner::fieldLevel], 0.6f);
        juce::AudioBuffer<float> buffer (juce::jmax (2, p.getTotalNumInputChannels()), n);
        buffer.clear();
        midi.clear();
        p.processBlock (buffer, midi);
        for (int i = 0; i < n; ++i)
        {
            output.push_back (buffer.getSample (0, i));
            output.push_back (buffer.getSample (1, i));
        }
        rendered += n;
    }
    DesignerRuns::enabled = true;
    return output;
}
}

TEST (DesignerRuns, RunsKeepEveryBit)
{
    const auto sampleBySample = render (false);
    const auto inRuns = render (true);
    ASSERT_EQ (inRuns.size(), sampleBySample.size());
    double energy = 0.0;
    size_t firstDifference = inRuns.size();
    for (size_t i = 0; i < inRuns.size(); ++i)
    {
        energy += (double) inRuns[i] * inRuns[i];
        if (firstDifference == inRuns.size() && ! (inRuns[i] == sampleBySample[i]))
            firstDifference = i;
    }
    EXPECT_GT (energy / (double) inRuns.size(), 1.0e-6) << "the session sounds";
    EXPECT_EQ (firstDifference, inRuns.size()) << "first difference at " << (double) firstDifference / 2.0 / 48000.0 << " s";
}
