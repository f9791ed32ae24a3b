// The designer layers: each layer with a designer voice alone, and the designer stress patch.
#include "Bench.h"

#include <JuceHeader.h>

#include "core/OrvelProcessor.h"

namespace
{
void setPlain (OrvelProcessor& processor, const char* id, float value)
{
    if (auto* parameter = processor.parameters.getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void benchPatch (const std::string& name, const std::function<void (OrvelProcessor&)>& setUp)
{
    juce::ScopedJuceInitialiser_GUI framework;
    OrvelProcessor processor;
    for (auto* id : { "grainOn", "orbOn", "padOn", "textureOn", "textureBOn", "drumsOn" })
        setPlain (processor, id, 0.0f);
    setPlain (processor, "playing", 1.0f);
    setUp (processor);
    processor.prepareToPlay (48000.0, 128);
    juce::AudioBuffer<float> buffer (2, 128);
    juce::MidiBuffer midi;
    printLine (timeBlocks (name + " block 128", 48000.0, 128, 10.0, [&] (int n)
    {
        buffer.setSize (2, n, false, false, true);
        midi.clear();
        processor.processBlock (buffer, midi);
    }));
    processor.releaseResources();
}

// Layer `layer` on its designer: four SUPERSAW oscillators a fifth apart, the slow scan running.
void fourSupersaws (OrvelProcessor& p, int layer)
{
    for (int osc = 0; osc < SynthDesigner::numOscillators; ++osc)
    {
        const auto* ids = SynthDesigner::oscIds[layer][osc];
        setPlain (p, ids[SynthDesigner::fieldShape], (float) SynthDesigner::supersaw);
        setPlain (p, ids[SynthDesigner::fieldLevel], 0.5f);
        setPlain (p, ids[SynthDesigner::fieldTune], (float) (osc * 7 % 12));
    }
    setPlain (p, SynthDesigner::motionIds[layer][1], 0.5f);
    setPlain (p, OrvelProcessor::designPreviousIds[1][layer], (float) SynthDesigner::designerValues[layer]);
}

void designerGrains (OrvelProcessor& p)
{
    setPlain (p, "grainOn", 1.0f);
    fourSupersaws (p, 0);
}

void designerPad (OrvelProcessor& p)
{
    setPlain (p, "padOn", 1.0f);
    setPlain (p, "padVolume", 0.8f);
    fourSupersaws (p, 2);
}

void designerBass (OrvelProcessor& p)
{
    setPlain (p, "bassLevel", 1.0f);
    fourSupersaws (p, 3);
}

// Eight balls on every wall's notes with long releases: the modal voices fill up and the
// sixteen impact voices are taken over again and again.
void designerAsterism (OrvelProcessor& p)
{
    for (auto [id, value] : { std::pair { "orbOn", 1.0f }, { "balls", 8.0f }, { "probability", 1.0f },
                              { "orbRelease", 6.0f }, { "rotation", 100.0f } })
        setPlain (p, id, value);
    fourSupersaws (p, 1);
}

void designerAtmospheres (OrvelProcessor& p)
{
    for (auto [id, value] : { std::pair { "textureOn", 1.0f }, { "textureBOn", 1.0f }, { "textureVolume", 0.8f },
                              { "textureType", 35.0f }, { "textureTypeB", 35.0f }, { "textureBlend", 0.5f } })
        setPlain (p, id, value);
    fourSupersaws (p, 4);
    fourSupersaws (p, 5);
}
}

BENCH_CASE ("designer grains block 128") { benchPatch ("designer grains", designerGrains); }
BENCH_CASE ("designer pad block 128") { benchPatch ("designer pad", designerPad); }
BENCH_CASE ("designer bass block 128") { benchPatch ("designer bass", designerBass); }
BENCH_CASE ("designer atmospheres block 128") { benchPatch ("designer atmospheres", designerAtmospheres); }
BENCH_CASE ("designer asterism block 128") { benchPatch ("designer asterism", designerAsterism); }

// Every layer on its designer, grains dense and long: 160 grain voices of four SUPERSAWs each,
// the collision notes on the modal voices and the impact voices, designer pad, bass and pitched
// atmospheres; every voice filter a driven LOW PASS 24, echo sends, and the return's width,
// drive and tremolo.
BENCH_CASE ("designer stress block 128")
{
    benchPatch ("designer stress", [] (OrvelProcessor& p)
    {
        designerGrains (p);
        setPlain (p, "density", 80.0f);
        setPlain (p, "size", 2000.0f);
        designerAsterism (p);
        designerPad (p);
        designerBass (p);
        designerAtmospheres (p);
        for (const auto* ids : OrvelProcessor::voiceFilterIds)
        {
            setPlain (p, ids[0], 2.0f);  // "LOW PASS 24"
            setPlain (p, ids[1], 2500.0f);
            setPlain (p, ids[2], 0.4f);
            setPlain (p, ids[3], 6.0f);
        }
        for (const auto* ids : OrvelProcessor::layerSendIds)
            setPlain (p, ids[0], 0.4f);
        for (auto [id, value] : { std::pair { "delay", 0.5f }, { "fxWidth", 1.6f }, { "fxDrive", 0.5f }, { "fxTremolo", 0.5f } })
            setPlain (p, id, value);
    });
}
