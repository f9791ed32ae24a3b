// The whole processor at the edges of its controls: every parameter alone at its minimum and at
// its maximum, and every parameter at one of its ends at once, must give finite, bounded output
// with no subnormal sample. And the same state renders the same audio twice.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "content/SoundLibrary.h"

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{
using testing_support::setPlain;

constexpr const char* layerSwitches[] = { "grainOn", "orbOn", "padOn", "textureOn", "textureBOn", "drumsOn" };

// Every layer sounding, the transport running: a control then has something to act on.
void everyLayerPlaying (OrvelProcessor& processor)
{
    for (auto* id : layerSwitches)
        setPlain (processor, id, 1.0f);
    setPlain (processor, "playing", 1.0f);
}

struct Rendered
{
    std::string fault;   // empty when every sample was finite, bounded and normal or zero
    float peak = 0.0f;
};

// `blocks` blocks of 512 at 48 kHz, each checked sample by sample.
Rendered render (OrvelProcessor& processor, int blocks)
{
    Rendered rendered;
    testing_support::renderBlocks (processor, 512, blocks, [&] (const juce::AudioBuffer<float>& buffer)
    {
        for (int ch = 0; ch < 2 && rendered.fault.empty(); ++ch)
            for (int n = 0; n < buffer.getNumSamples(); ++n)
            {
                const float x = buffer.getSample (ch, n);
                if (! std::isfinite (x))
                    rendered.fault = "not finite";
                else if (std::fpclassify (x) == FP_SUBNORMAL)
                    rendered.fault = "subnormal";
                else if (std::abs (x) > 16.0f)   // the output limiter holds far below this
                    rendered.fault = "unbounded: " + std::to_string (x);
                if (! rendered.fault.empty())
                    break;
                rendered.peak = std::max (rendered.peak, std::abs (x));
            }
    });
    return rendered;
}

std::string nameOf (juce::AudioProcessorParameter* parameter)
{
    if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        return ranged->getParameterID().toStdString();
    return parameter->getName (64).toStdString();
}
}

// Each parameter alone at 0 and at 1 of its range (its minimum and its maximum, a choice's
// first and last entry, a switch off and on) over a patch with every layer playing; the
// parameter then goes back to its default before the next one. A render is short (a fifth of a
// second) so the table of about 2,000 cases takes seconds; the corner patches below run longer.
TEST (ProcessorExtremes, EachParameterAtItsMinimumAndMaximum)
{
    OrvelProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    everyLayerPlaying (processor);
    render (processor, 40);

    const auto parameters = processor.getParameters();
    ASSERT_GT (parameters.size(), 900);
    for (auto* parameter : parameters)
    {
        const float initial = parameter->getValue();
        for (float end : { 0.0f, 1.0f })
        {
            parameter->setValueNotifyingHost (end);
            everyLayerPlaying (processor);
            parameter->setValueNotifyingHost (end);   // a layer switch or the transport keeps its end
            const auto rendered = render (processor, 20);
            ASSERT_TRUE (rendered.fault.empty()) << nameOf (parameter) << " at " << end << ": " << rendered.fault;
        }
        parameter->setValueNotifyingHost (initial);
    }
}

// Every parameter at one of its ends at once: all at the minimum, all at the maximum, and corner
// patches drawn from fixed seeds, each with the layers and the transport on, played for two
// seconds (long enough for glides, feedback and the limiter's release to reach their ends).
TEST (ProcessorExtremes, EveryParameterAtAnEndAtOnce)
{
    struct Row { const char* name; int seed; };   // seed -1: all minimum, -2: all maximum
    const Row rows[] = { { "all at minimum", -1 }, { "all at maximum", -2 }, { "corners 1", 1 },
                         { "corners 2", 2 }, { "corners 3", 3 }, { "corners 4", 4 } };
    for (const auto& row : rows)
    {
        OrvelProcessor processor;
        processor.prepareToPlay (48000.0, 512);
        std::mt19937 random ((uint32_t) std::max (row.seed, 0));
        for (auto* parameter : processor.getParameters())
            parameter->setValueNotifyingHost (row.seed == -1 ? 0.0f : row.seed == -2 ? 1.0f : (float) (random() & 1u));
        everyLayerPlaying (processor);
        const auto rendered = render (processor, 190);
        EXPECT_TRUE (rendered.fault.empty()) << row.name << ": " << rendered.fault;
    }
}

// Two processors given the same state (a factory preset, or a rolled patch from a fixed seed)
// render the same samples, bit for bit, while every layer plays; one preset of each bank.
TEST (ProcessorExtremes, TheSameStateRendersTheSameAudioTwice)
{
    std::vector<int> presets;
    for (int bank = 0; bank < SoundLibrary::numPresetBanks; ++bank)
        presets.push_back (SoundLibrary::presetBankStarts[bank]);
    presets.push_back (-1);   // the rolled patch

    for (int p : presets)
    {
        SCOPED_TRACE (p < 0 ? std::string ("rolled patch") : "preset " + std::to_string (p));
        OrvelProcessor first, second;
        if (p < 0)
        {
            first.rollAmbientPatch (4242);
            second.rollAmbientPatch (4242);
        }
        else
        {
            first.applyPreset (p);
            second.applyPreset (p);
        }
        float peak = 0.0f;
        for (auto* processor : { &first, &second })
        {
            processor->prepareToPlay (48000.0, 256);
            setPlain (*processor, "playing", 1.0f);
        }
        juce::AudioBuffer<float> a (2, 256), b (2, 256);
        juce::MidiBuffer midi;
        for (int block = 0; block < 48000 * 2 / 256; ++block)
        {
            a.clear();
            b.clear();
            first.processBlock (a, midi);
            second.processBlock (b, midi);
            for (int ch = 0; ch < 2; ++ch)
                ASSERT_EQ (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), 256 * sizeof (float)), 0)
                    << "block " << block << ", channel " << ch;
            peak = std::max (peak, a.getMagnitude (0, 256));
        }
        EXPECT_GT (peak, 0.001f) << "nothing was heard";
    }
}
