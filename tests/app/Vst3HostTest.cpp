// Loads the built VST3 bundle through the framework's own VST3 hosting, as a host would.
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct LoadedPlugin
{
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

LoadedPlugin loadBuiltPlugin()
{
    LoadedPlugin loaded;
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, ORVEL_VST3_BUNDLE);
    if (found.isEmpty())
        return loaded;

    loaded.description = *found[0];
    juce::String error;
    loaded.instance = format.createInstanceFromDescription (loaded.description, 48000.0, 256, error);
    return loaded;
}

bool hasDisplay()
{
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
}
}

TEST (Vst3Host, BundleLoadsWithTheInstrumentsIdentity)
{
    auto loaded = loadBuiltPlugin();
    ASSERT_NE (loaded.instance, nullptr) << "could not load " << ORVEL_VST3_BUNDLE;
    auto& plugin = *loaded.instance;

    EXPECT_EQ (loaded.description.name, juce::String ("Orvel Grains Instrument"));
    EXPECT_TRUE (loaded.description.isInstrument);
    EXPECT_EQ (plugin.getName(), juce::String ("Orvel Grains Instrument"));
    // One program: the framework's VST3 client publishes no program list for a single program,
    // so a host sees at most one and never a second.
    EXPECT_LE (plugin.getNumPrograms(), 1);
    EXPECT_EQ (plugin.getCurrentProgram(), 0);
    EXPECT_DOUBLE_EQ (plugin.getTailLengthSeconds(), 120.0);
    EXPECT_TRUE (plugin.acceptsMidi());
    EXPECT_FALSE (plugin.producesMidi());
    EXPECT_EQ (plugin.getMainBusNumOutputChannels(), 2);
    EXPECT_EQ (plugin.getMainBusNumInputChannels(), 0);
}

TEST (Vst3Host, PrepareRenderReleaseAndEditor)
{
    auto loaded = loadBuiltPlugin();
    ASSERT_NE (loaded.instance, nullptr);
    auto& plugin = *loaded.instance;

    for (int round = 0; round < 2; ++round)
    {
        plugin.prepareToPlay (48000.0, 256);
        juce::AudioBuffer<float> buffer (juce::jmax (2, plugin.getTotalNumOutputChannels()), 256);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        for (int block = 0; block < 20; ++block)
        {
            buffer.clear();
            plugin.processBlock (buffer, midi);
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int n = 0; n < buffer.getNumSamples(); ++n)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (ch, n)));
            midi.clear();
        }
        plugin.releaseResources();
    }

    if (! hasDisplay())
        GTEST_SKIP() << "editor needs a display (run under xvfb-run)";

    ASSERT_TRUE (plugin.hasEditor());
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_GT (editor->getWidth(), 0);
    editor->setVisible (true);
    editor->addToDesktop (0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    editor.reset();
}
