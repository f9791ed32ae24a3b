// Loads the built VST3 bundle through the framework's own VST3 hosting, as a host would.
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "app/AppTestSupport.h"
#include "app/X11Display.h"
#include "core/ExpectedParameterLayout.h"
#include "core/OrvelProcessor.h"
#include "editor/OrvelEditor.h"

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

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
    app_testing::ScopedWindowTurn turn;
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_GT (editor->getWidth(), 0);
    editor->setVisible (true);
    editor->addToDesktop (0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    editor.reset();
}

// A VST3 host sees our 988 parameters in layout order (the application's list without "source"),
// then the framework's own entries: its bypass and, because controller messages only reach a
// VST3 plug-in as parameters, one "MIDI CC" entry per channel and controller.
TEST (Vst3Host, ListsThePluginLayoutInOrder)
{
    auto loaded = loadBuiltPlugin();
    ASSERT_NE (loaded.instance, nullptr);
    const auto& hosted = loaded.instance->getParameters();

    std::vector<ExpectedParameter> expected;
    for (const auto& row : expectedApplicationLayout())
        if (juce::String (row.id) != "source")
            expected.push_back (row);
    ASSERT_EQ (expected.size(), 988u);

    constexpr int midiChannels = 16, controllersPerChannel = 130; // 128 controllers, aftertouch, pitch bend
    ASSERT_EQ (hosted.size(), 988 + 1 + midiChannels * controllersPerChannel);

    for (int i = 0; i < 988; ++i)
    {
        const auto& row = expected[(size_t) i];
        auto* parameter = dynamic_cast<juce::HostedAudioProcessorParameter*> (hosted[i]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getName (128), juce::String (row.name)) << "plug-in index " << i;
        // The framework's VST3 client numbers a parameter by the hash of its string id.
        const auto vstId = (juce::uint32) juce::String (row.id).hashCode() & 0x7fffffffu;
        EXPECT_EQ (parameter->getParameterID(), juce::String (vstId)) << "plug-in index " << i << " " << row.id;
        EXPECT_TRUE (parameter->isAutomatable()) << row.id;
    }

    EXPECT_EQ (hosted[988]->getName (128), juce::String ("Bypass"));
    EXPECT_EQ (hosted[989]->getName (128), juce::String ("MIDI CC 0|0"));
    EXPECT_EQ (hosted.getLast()->getName (128), juce::String ("MIDI CC 15|129"));

    // Spot checks of what the host shows: the plug-in's own texts and defaults.
    auto* drone = hosted[0];
    EXPECT_EQ (drone->getName (128), juce::String ("Drone / always play"));
    EXPECT_EQ (drone->getDefaultValue(), 1.0f);
    auto* size = hosted[3];
    EXPECT_EQ (size->getName (128), juce::String ("Grain length (ms)"));
    EXPECT_EQ (size->getCurrentValueAsText(), juce::String ("350.00"));
    EXPECT_EQ (hosted[19]->getCurrentValueAsText(), juce::String ("BOUNCE")); // roamMode
    EXPECT_EQ (hosted[555]->getName (128), juce::String ("Mid tom step 11"));  // drumStep2_10
    EXPECT_EQ (hosted[987]->getName (128), juce::String ("DRUMS note range highest"));
}

//==============================================================================
namespace
{
// The plug-in's own state bytes inside what the framework's VST3 hosting keeps: the component's
// state, after which the plug-in side appends its private data.
juce::MemoryBlock componentState (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hostState;
    plugin.getStateInformation (hostState);
    auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    juce::MemoryBlock component;
    if (xml == nullptr || xml->getChildByName ("IComponent") == nullptr
        || ! component.fromBase64Encoding (xml->getChildByName ("IComponent")->getAllSubText()))
        return {};

    // Trailer: int64 0, private data, int64 its size, "JUCEPrivateData".
    const juce::String magic ("JUCEPrivateData");
    const auto size = component.getSize();
    const auto* bytes = static_cast<const char*> (component.getData());
    if (size < (size_t) magic.length() + 16 || juce::String (bytes + size - magic.length(), (size_t) magic.length()) != magic)
        return component;
    juce::int64 privateSize;
    std::memcpy (&privateSize, bytes + size - magic.length() - 8, 8);
    return juce::MemoryBlock (bytes, size - (size_t) magic.length() - 16 - (size_t) privateSize);
}

void setComponentState (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& state)
{
    juce::XmlElement xml ("VST3PluginState");
    xml.createNewChildElement ("IComponent")->addTextElement (state.toBase64Encoding());
    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (xml, hostState);
    plugin.setStateInformation (hostState.getData(), (int) hostState.getSize());
}

juce::AudioProcessorParameter* hostedParameter (juce::AudioPluginInstance& plugin, const char* id)
{
    const auto vstId = juce::String ((juce::uint32) juce::String (id).hashCode() & 0x7fffffffu);
    for (auto* parameter : plugin.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter); hosted != nullptr && hosted->getParameterID() == vstId)
            return parameter;
    return nullptr;
}

std::vector<float> render (juce::AudioPluginInstance& plugin, int blocks)
{
    std::vector<float> out;
    juce::AudioBuffer<float> buffer (juce::jmax (2, plugin.getTotalNumOutputChannels()), 256);
    for (int b = 0; b < blocks; ++b)
    {
        buffer.clear();
        juce::MidiBuffer midi;
        plugin.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            out.insert (out.end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + 256);
    }
    return out;
}
}

TEST (Vst3Host, SavedStateLoadedIntoAFreshInstanceRendersTheSameAudio)
{
    auto first = loadBuiltPlugin();
    ASSERT_NE (first.instance, nullptr);
    auto& original = *first.instance;
    original.prepareToPlay (48000.0, 256);
    struct Setting { const char* id; float normalised; };
    for (const auto& s : { Setting { "playing", 1.0f }, Setting { "seed", 0.31f }, Setting { "size", 0.2f },
                           Setting { "density", 0.7f }, Setting { "tempo", 0.6f }, Setting { "spread", 0.9f },
                           Setting { "grainVolume", 0.8f }, Setting { "reverb", 0.5f } })
    {
        auto* parameter = hostedParameter (original, s.id);
        ASSERT_NE (parameter, nullptr) << s.id;
        parameter->setValueNotifyingHost (s.normalised);
    }
    render (original, 4); // the host hands the changes over with the blocks
    juce::MemoryBlock saved;
    original.getStateInformation (saved);

    auto second = loadBuiltPlugin();
    ASSERT_NE (second.instance, nullptr);
    auto& fresh = *second.instance;
    fresh.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_TRUE (componentState (fresh) == componentState (original));

    // A restore starts the music over, so both play it from the start.
    original.setStateInformation (saved.getData(), (int) saved.getSize());
    fresh.prepareToPlay (48000.0, 256);
    original.releaseResources();
    original.prepareToPlay (48000.0, 256);
    const auto a = render (original, 400), b = render (fresh, 400);
    float peak = 0.0f;
    for (auto v : a)
        peak = std::max (peak, std::abs (v));
    EXPECT_GT (peak, 0.01f) << "the instrument plays";
    EXPECT_TRUE (a == b) << "the same seed and state play the same audio";
}

// Projects move between the application and the plug-in: what the application wrote comes back
// from the plug-in byte for byte, its own "source" entry included.
TEST (Vst3Host, TakesTheApplicationsStateAndWritesItBackUnchanged)
{
    OrvelProcessor application;
    ASSERT_TRUE (OrvelProcessor::isApplicationBuild);
    for (auto* parameter : application.getParameters())
        parameter->setValueNotifyingHost (std::fmod ((float) parameter->getParameterIndex() * 0.377f, 1.0f));
    application.captureScene (0);
    application.midiMappings[5] = 300;
    juce::MemoryBlock written;
    application.getStateInformation (written);

    auto loaded = loadBuiltPlugin();
    ASSERT_NE (loaded.instance, nullptr);
    setComponentState (*loaded.instance, written);
    const auto back = componentState (*loaded.instance);
    EXPECT_EQ (back.getSize(), written.getSize());
    EXPECT_TRUE (back == written);

    OrvelProcessor again;
    ASSERT_TRUE (again.restoreState (back.getData(), (int) back.getSize()));
    juce::MemoryBlock rewritten;
    again.getStateInformation (rewritten);
    EXPECT_TRUE (rewritten == written);
}

// The plug-in plays its pad and atmosphere through their channels once their levels are up.
TEST (Vst3Host, PadAndAtmosphereSoundThroughTheirChannels)
{
    auto loaded = loadBuiltPlugin();
    ASSERT_NE (loaded.instance, nullptr);
    auto& plugin = *loaded.instance;

    auto set = [&] (const char* id, float normalised)
    {
        if (auto* parameter = hostedParameter (plugin, id))
            return parameter->setValue (normalised);
        ADD_FAILURE() << "no parameter " << id;
    };
    auto rms = [&]
    {
        juce::AudioBuffer<float> buffer (juce::jmax (2, plugin.getTotalNumOutputChannels()), 256);
        juce::MidiBuffer midi;
        double sum = 0.0;
        for (int block = 0; block < 375; ++block)   // two seconds
        {
            buffer.clear();
            plugin.processBlock (buffer, midi);
            for (int n = 0; n < 256; ++n)
                sum += (double) buffer.getSample (0, n) * buffer.getSample (0, n);
        }
        return std::sqrt (sum / (375.0 * 256.0));
    };

    set ("playing", 1.0f);
    set ("grainOn", 0.0f);
    set ("orbOn", 0.0f);
    plugin.prepareToPlay (48000.0, 256);
    EXPECT_LT (rms(), 1e-6);   // pad and atmosphere levels start at 0

    set ("padVolume", 0.8f);
    set ("textureVolume", 0.8f);
    EXPECT_GT (rms(), 0.01);
    plugin.releaseResources();
}

// The collision instrument is the only layer left on: the hosted plug-in sounds with it and is
// silent without it.
TEST (Vst3Host, TheAsterismSoundsInTheHostedPlugin)
{
    for (const bool asterismOn : { false, true })
    {
        auto loaded = loadBuiltPlugin();
        ASSERT_NE (loaded.instance, nullptr);
        auto& plugin = *loaded.instance;
        for (const auto& [id, value] : { std::pair { "playing", 1.0f }, std::pair { "grainOn", 0.0f },
                                         std::pair { "bassMute", 1.0f }, std::pair { "drumsOn", 0.0f },
                                         std::pair { "padOn", 0.0f }, std::pair { "textureOn", 0.0f },
                                         std::pair { "textureBOn", 0.0f },
                                         std::pair { "orbOn", asterismOn ? 1.0f : 0.0f } })
        {
            auto* parameter = hostedParameter (plugin, id);
            ASSERT_NE (parameter, nullptr) << id;
            parameter->setValueNotifyingHost (value);
        }

        plugin.prepareToPlay (48000.0, 256);
        float peak = 0.0f;
        for (auto v : render (plugin, 48000 * 4 / 256))
            peak = std::max (peak, std::abs (v));
        plugin.releaseResources();
        if (asterismOn)
        {
            EXPECT_GT (peak, 0.01f);
        }
        else
        {
            EXPECT_LT (peak, 1.0e-6f);
        }
    }
}

// No control a host reaches starts a take (the record buttons belong to the interface), so what a
// host carries of takes is their two settings: it sees them as automatable parameters, keeps them
// in its saved state and gets their defaults back from a state older than the settings.
TEST (Vst3Host, TakeSettingsTravelWithTheHostsState)
{
    auto first = loadBuiltPlugin();
    ASSERT_NE (first.instance, nullptr);
    auto& original = *first.instance;
    auto* align = hostedParameter (original, "recordAlign");
    auto* tail = hostedParameter (original, "recordTail");
    ASSERT_NE (align, nullptr);
    ASSERT_NE (tail, nullptr);
    EXPECT_EQ (align->getName (128), juce::String ("Record on bar boundaries"));
    EXPECT_EQ (tail->getName (128), juce::String ("Recording tail seconds"));
    EXPECT_TRUE (align->isAutomatable() && tail->isAutomatable());
    // Off, and 8 of 0..30 seconds.
    EXPECT_EQ (align->getDefaultValue(), 0.0f);
    EXPECT_NEAR (tail->getDefaultValue(), 8.0f / 30.0f, 1.0e-6f);

    original.prepareToPlay (48000.0, 256);
    align->setValueNotifyingHost (1.0f);
    tail->setValueNotifyingHost (0.5f); // 15 s
    render (original, 2);
    juce::MemoryBlock saved;
    original.getStateInformation (saved);

    auto second = loadBuiltPlugin();
    ASSERT_NE (second.instance, nullptr);
    auto& fresh = *second.instance;
    fresh.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (hostedParameter (fresh, "recordAlign")->getValue(), 1.0f);
    EXPECT_NEAR (hostedParameter (fresh, "recordTail")->getValue(), 0.5f, 1.0e-6f);

    // The same state from before the settings existed: both take their defaults.
    const auto component = componentState (original);
    ASSERT_GT (component.getSize(), 8u);
    const auto* bytes = static_cast<const char*> (component.getData());
    const auto length = (size_t) juce::ByteOrder::littleEndianInt (bytes + 4);
    auto root = juce::parseXML (juce::String::fromUTF8 (bytes + 8, (int) length));
    ASSERT_NE (root, nullptr);
    int removed = 0;
    for (auto* child = root->getFirstChildElement(); child != nullptr;)
    {
        auto* next = child->getNextElement();
        if (child->getStringAttribute ("id") == "recordAlign" || child->getStringAttribute ("id") == "recordTail")
        {
            root->removeChildElement (child, true);
            ++removed;
        }
        child = next;
    }
    ASSERT_EQ (removed, 2);
    const auto text = root->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    juce::MemoryOutputStream older;
    older.writeInt (juce::ByteOrder::littleEndianInt (bytes));
    older.writeInt ((int) text.getNumBytesAsUTF8());
    older.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    older.write (bytes + 8 + length, component.getSize() - 8 - length); // the sample part as it was
    setComponentState (fresh, older.getMemoryBlock());
    EXPECT_EQ (hostedParameter (fresh, "recordAlign")->getValue(), 0.0f);
    EXPECT_NEAR (hostedParameter (fresh, "recordTail")->getValue(), 8.0f / 30.0f, 1.0e-6f);
    original.releaseResources();
}

//==============================================================================
namespace
{
// The plug-in's own window inside the host's editor: the deepest window below the host's of the
// given size (the framework embeds it in a window of its own of the same size).
x11_display::WindowId pluginWindowIn (juce::Component& hostEditor, int width, int height)
{
    auto* peer = hostEditor.getPeer();
    if (peer == nullptr)
        return 0;
    x11_display::WindowId found = 0;
    std::vector<x11_display::WindowId> queue = x11_display::children ((x11_display::WindowId) (juce::pointer_sized_uint) peer->getNativeHandle());
    for (size_t i = 0; i < queue.size(); ++i)
    {
        int w = 0, h = 0;
        if (x11_display::size (queue[i], w, h) && w == width && h == height)
            found = queue[i];
        for (auto child : x11_display::children (queue[i]))
            queue.push_back (child);
    }
    return found;
}

std::vector<uint32_t> pixelsOf (x11_display::WindowId window, juce::Rectangle<int> area)
{
    return x11_display::pixels (window, area.getX(), area.getY(), area.getWidth(), area.getHeight());
}
}

// A host keeps rendering on its audio thread while the musician opens the editor, resizes it
// from its smallest to its largest size, clicks through every page and PERFORM, closes it and
// opens it again; a state saved with the editor open then plays the same in a fresh instance.
TEST (Vst3Host, EditorOpenWhileAudioRendersOnAnotherThread)
{
    if (! hasDisplay())
        GTEST_SKIP() << "editor needs a display (run under xvfb-run)";
    auto loaded = loadBuiltPlugin();
    ASSERT_NE (loaded.instance, nullptr);
    auto& plugin = *loaded.instance;
    hostedParameter (plugin, "playing")->setValueNotifyingHost (1.0f);
    plugin.prepareToPlay (48000.0, 256);

    // Sixty seconds of audio as fast as the machine renders them, and on until the editor's
    // part is over, so the two overlap from start to end.
    constexpr int minimumBlocks = 60 * 48000 / 256;
    std::atomic<int> blocks { 0 };
    std::atomic<bool> editorDone { false }, allFinite { true };
    std::thread audioThread ([&]
    {
        juce::AudioBuffer<float> buffer (juce::jmax (2, plugin.getTotalNumOutputChannels()), 256);
        juce::MidiBuffer midi;
        while (blocks.load() < minimumBlocks || ! editorDone.load())
        {
            buffer.clear();
            plugin.processBlock (buffer, midi);
            if (! testing_support::allFinite (buffer))
                allFinite = false;
            ++blocks;
        }
    });
    // Ends the audio thread whatever the steps below assert.
    struct Join
    {
        ~Join()
        {
            done = true;
            if (thread.joinable())
                thread.join();
        }
        std::atomic<bool>& done;
        std::thread& thread;
    } join { editorDone, audioThread };

    app_testing::ScopedWindowTurn turn;
    // The same editor code in this process tells where the plug-in's tabs and buttons are.
    OrvelProcessor referenceProcessor;
    OrvelEditor reference (referenceProcessor);
    reference.setSize (1260, 800);

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    x11_display::WindowId window = 0;
    auto open = [&]
    {
        editor.reset (plugin.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->setVisible (true);
        editor->addToDesktop (0);
        editor->setTopLeftPosition (0, 0);
        ASSERT_TRUE (testing_support::pumpMessagesUntil ([&]
        {
            window = pluginWindowIn (*editor, 1260, 800);
            return window != 0 && ! pixelsOf (window, { 0, 0, 8, 8 }).empty();
        })) << "the plug-in's window never showed at its default size";
    };
    open();

    // Resizes reach the plug-in within its limits, 760 x 600 to 2400 x 1700.
    struct Size { int asked, askedHeight, width, height; };
    for (const auto& s : { Size { 760, 600, 760, 600 }, Size { 2400, 1700, 2400, 1700 }, Size { 700, 500, 760, 600 },
                           Size { 3000, 2000, 2400, 1700 }, Size { 1260, 800, 1260, 800 } })
    {
        editor->setSize (s.asked, s.askedHeight);
        EXPECT_EQ (editor->getWidth(), s.width) << s.asked;
        EXPECT_EQ (editor->getHeight(), s.height) << s.asked;
        EXPECT_TRUE (testing_support::pumpMessagesUntil ([&] { return pluginWindowIn (*editor, s.width, s.height) != 0; }))
            << "the plug-in did not follow to " << s.width << " x " << s.height;
    }
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return (window = pluginWindowIn (*editor, 1260, 800)) != 0; }));

    // Every page through its tab, then PERFORM: each click reaches the plug-in and lights its tab.
    std::vector<juce::Component*> targets;
    for (auto& tab : reference.tabs)
        targets.push_back (&tab);
    targets.push_back (&reference.performButton);
    auto look = [&] (int k) { return pixelsOf (window, targets[(size_t) k]->getBounds().reduced (4)); };
    std::vector<std::vector<uint32_t>> before;
    for (int k = 0; k < (int) targets.size(); ++k)
        before.push_back (look (k));
    const int shownFirst = 1;  // the plug-in opens on ASTERISM, the second tab
    for (int i = 0; i < (int) targets.size(); ++i)
    {
        SCOPED_TRACE ("target " + juce::String (i));
        const auto centre = targets[(size_t) i]->getBounds().getCentre();
        ASSERT_TRUE (x11_display::click (window, centre.x, centre.y));
        if (i != shownFirst)
        {
            EXPECT_TRUE (testing_support::pumpMessagesUntil ([&] { return look (i) != before[(size_t) i]; }, 5000)) << "did not light up";
        }
    }

    // Closed and opened again, then the state saved with the editor open.
    editor.reset();
    testing_support::pumpMessages (50);
    open();
    juce::MemoryBlock saved;
    plugin.getStateInformation (saved);
    testing_support::pumpMessages (200);
    editor.reset();
    editorDone = true;
    audioThread.join();
    EXPECT_GE (blocks.load(), minimumBlocks);
    EXPECT_TRUE (allFinite.load());

    auto second = loadBuiltPlugin();
    ASSERT_NE (second.instance, nullptr);
    auto& fresh = *second.instance;
    fresh.setStateInformation (saved.getData(), (int) saved.getSize());
    plugin.setStateInformation (saved.getData(), (int) saved.getSize());
    plugin.releaseResources();
    plugin.prepareToPlay (48000.0, 256);
    fresh.prepareToPlay (48000.0, 256);
    const auto a = render (plugin, 400), b = render (fresh, 400);
    float peak = 0.0f;
    for (auto v : a)
        peak = std::max (peak, std::abs (v));
    EXPECT_GT (peak, 0.01f) << "the instrument plays";
    EXPECT_TRUE (a == b) << "the state saved with the editor open plays the same in a fresh instance";
}
