// The application as a musician meets it, in one sitting: started with "--offline", driven by
// clicks and key presses through its window (and through the file chooser's own window), from
// PLAY to closing the window. What it leaves on disk is only what the musician asked for.
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "OrvelStandalone.h"
#include "TestSupport.h"
#include "core/OrvelProcessor.h"
#include "editor/OrvelEditor.h"
#include "editor/OrvelMenuPanel.h"
#include "editor/OrvelPopoverPanel.h"
#include "engine/PerformanceRecorder.h"

#include <functional>
#include <optional>
#include <set>

namespace
{
using testing_support::pumpMessages;
using testing_support::pumpMessagesUntil;

// The application with its quit request noted instead of ending this test runner's message
// loop; the test then shuts it down as the framework would once the loop ends.
struct JourneyApplication : OrvelStandalone
{
    void systemRequestedQuit() override { quitRequested = true; }
    bool quitRequested = false;
};

// Gestures through the window that shows a component, so hit testing, modal blocking and the
// keyboard focus are the framework's own.
class Hands
{
public:
    // A left click at `local` (default: the centre) of `component`; fails when something else
    // is on top at that point.
    void click (juce::Component& component, std::optional<juce::Point<int>> local = {})
    {
        const auto at = local.value_or (component.getLocalBounds().getCentre());
        auto* peer = component.getPeer();
        ASSERT_NE (peer, nullptr) << component.getName() << " is not on screen";
        const auto inWindow = peer->getComponent().getLocalPoint (&component, at);
        auto* hit = peer->getComponent().getComponentAt (inWindow);
        ASSERT_TRUE (hit == &component || component.isParentOf (hit))
            << "something covers " << component.getName() << ": " << (hit != nullptr ? hit->getName() : juce::String ("nothing"));
        const auto time = nextTime();
        send (*peer, inWindow, {}, time);
        send (*peer, inWindow, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), time + 1);
        send (*peer, inWindow, {}, time + 2);
    }

    // Presses at `from`, moves to `to` with the button held, releases there.
    void drag (juce::Component& component, juce::Point<int> from, juce::Point<int> to)
    {
        auto* peer = component.getPeer();
        ASSERT_NE (peer, nullptr);
        const juce::ModifierKeys held (juce::ModifierKeys::leftButtonModifier);
        auto point = [&] (juce::Point<int> p) { return peer->getComponent().getLocalPoint (&component, p); };
        auto time = nextTime();
        send (*peer, point (from), {}, time);
        send (*peer, point (from), held, ++time);
        for (int i = 1; i <= 8; ++i)
            send (*peer, point (from + (to - from) * i / 8), held, time += 20);
        send (*peer, point (to), {}, time + 20);
    }

    // Brings the window showing `component` to the front and waits until it holds the keyboard.
    bool focus (juce::Component& component)
    {
        return pumpMessagesUntil ([&]
        {
            auto* peer = component.getPeer();
            if (peer == nullptr)
                return false;
            if (! peer->isFocused())
                peer->getComponent().toFront (true);
            return peer->isFocused();
        });
    }

    // A key press delivered to whatever holds the keyboard in the window showing `component`.
    bool press (juce::Component& component, const juce::KeyPress& key)
    {
        auto* peer = component.getPeer();
        return peer != nullptr && peer->handleKeyPress (key);
    }

    void type (juce::Component& component, const juce::String& text)
    {
        for (auto c : text)
            press (component, juce::KeyPress ((int) c, {}, c));
    }

    // Clicks into a text field, replaces its text and confirms with Return.
    void retype (juce::Component& field, const juce::String& text)
    {
        ASSERT_TRUE (focus (field));
        click (field);
        press (field, juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 0));
        type (field, text);
        press (field, juce::KeyPress (juce::KeyPress::returnKey));
        pumpMessages (20);
    }

private:
    juce::int64 nextTime() { return juce::Time::currentTimeMillis() + 10000 * ++gestures; }

    static void send (juce::ComponentPeer& peer, juce::Point<int> at, juce::ModifierKeys modifiers, juce::int64 time)
    {
        using Source = juce::MouseInputSource;
        peer.handleMouseEvent (Source::InputSourceType::mouse, at.toFloat(), modifiers, Source::defaultPressure,
                               Source::defaultOrientation, time);
    }

    int gestures = 0;
};

template <typename Type>
Type* findChild (juce::Component& parent, const std::function<bool (Type&)>& matches = {})
{
    for (auto* child : parent.getChildren())
    {
        if (auto* typed = dynamic_cast<Type*> (child); typed != nullptr && (! matches || matches (*typed)))
            return typed;
        if (auto* deeper = findChild<Type> (*child, matches))
            return deeper;
    }
    return nullptr;
}

juce::TextButton* buttonTitled (juce::Component& parent, const juce::String& text)
{
    return findChild<juce::TextButton> (parent, [&] (juce::TextButton& b) { return b.isShowing() && b.getButtonText().endsWith (text); });
}

// The slider's value box, the field a musician types a value into.
juce::Label* valueBox (juce::Slider& slider) { return findChild<juce::Label> (slider); }

// Every parameter's value but the transport: the sound as a state compares it.
std::vector<float> soundOf (OrvelProcessor& processor)
{
    std::vector<float> values;
    for (auto* parameter : processor.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter); withId != nullptr && withId->paramID != "playing")
            values.push_back (parameter->getValue());
    return values;
}

// Two seconds of the sound a state holds, from a fresh processor, playing.
std::vector<float> renderedFrom (const juce::MemoryBlock& state)
{
    OrvelProcessor processor;
    processor.setStateInformation (state.getData(), (int) state.getSize());
    testing_support::setPlain (processor, "playing", 1.0f);
    processor.prepareToPlay (48000.0, 512);
    std::vector<float> out;
    testing_support::renderBlocks (processor, 512, 188, [&] (const juce::AudioBuffer<float>& buffer)
    {
        for (int ch = 0; ch < 2; ++ch)
            out.insert (out.end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + buffer.getNumSamples());
    });
    processor.releaseResources();
    return out;
}

float peakOf (const std::vector<float>& samples)
{
    float peak = 0.0f;
    for (auto v : samples)
        peak = std::max (peak, std::abs (v));
    return peak;
}

// Every file below `folder`, by path relative to it.
std::set<juce::String> filesBelow (const juce::File& folder)
{
    std::set<juce::String> names;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, "*"))  // hidden ones too
        names.insert (file.getRelativePathFrom (folder));
    return names;
}

juce::FileChooserDialogBox* openFileDialog()
{
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            if (box->isShowing())
                return box;
    return nullptr;
}
}

//==============================================================================
class ApplicationJourney : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! app_testing::hasDisplay())
            GTEST_SKIP() << "the application window needs a display (run under xvfb-run)";
        app_testing::tolerateXErrors();
        app = std::make_unique<JourneyApplication>();
        app->initialise ("--offline");
        ASSERT_NE (app->window, nullptr);
        auto* content = dynamic_cast<OrvelStandalone::Content*> (app->window->getContentComponent());
        ASSERT_NE (content, nullptr);
        editor = dynamic_cast<OrvelEditor*> (content->editor.get());
        ASSERT_NE (editor, nullptr);
        processor = dynamic_cast<OrvelProcessor*> (app->processor.get());
        ASSERT_TRUE (hands.focus (*editor)) << "the window never got the keyboard";
        ASSERT_TRUE (pumpMessagesUntil ([this] { return processor->audioReady.load(); }));
    }

    void TearDown() override
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        if (app != nullptr && app->window != nullptr)
            app->shutdown();
        app.reset();
        pumpMessages (50);
    }

    // Opens MENU and clicks the item whose text is `text`, scrolling the card to it first.
    void chooseFromMenu (const juce::String& text)
    {
        hands.click (editor->menuButton);
        auto* menu = findChild<OrvelMenuPanel> (*editor);
        ASSERT_NE (menu, nullptr) << "MENU opened no menu";
        OrvelMenuPanel::Row* row = nullptr;
        for (auto& candidate : menu->rowButtons)
            if (candidate->isVisible() && candidate->getButtonText() == text)
                row = candidate.get();
        ASSERT_NE (row, nullptr) << "no menu item " << text;
        menu->viewport.setViewPosition (0, juce::jmax (0, row->getY() - 8));
        hands.click (*row);
        pumpMessages (30);
    }

    // Scrolls the editor's view, as the wheel would, until `component` is in sight.
    void reveal (juce::Component& component)
    {
        auto* viewed = editor->viewport.getViewedComponent();
        ASSERT_TRUE (viewed != nullptr && viewed->isParentOf (&component));
        const auto top = viewed->getLocalPoint (&component, juce::Point<int>()).y;
        editor->viewport.setViewPosition (0, juce::jmax (0, top - 40));
    }

    // Types `text` into the value box of a knob or fader in view.
    void typeValue (juce::Slider& slider, const juce::String& text)
    {
        reveal (slider);
        auto* box = valueBox (slider);
        ASSERT_NE (box, nullptr);
        hands.click (*box);
        ASSERT_TRUE (box->isBeingEdited()) << slider.getName();
        auto* field = box->getCurrentTextEditor();
        ASSERT_NE (field, nullptr);
        hands.press (*field, juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 0));
        hands.type (*field, text);
        hands.press (*field, juce::KeyPress (juce::KeyPress::returnKey));
        EXPECT_TRUE (pumpMessagesUntil ([&] { return ! box->isBeingEdited(); }));
    }

    // Picks `file` in the file chooser the menu item opens: types its full path into the
    // chooser's name field and clicks its action button. Where the system's own chooser would
    // open (a desktop with a chooser program), the chooser's answer goes straight to the surface.
    void chooseFile (const juce::String& menuItem, int chooserType, const juce::File& file, const juce::String& action)
    {
        if (juce::FileChooser::isPlatformDialogAvailable())
        {
            editor->surface.fileChosen (chooserType, file);
            return;
        }
        chooseFromMenu (menuItem);
        ASSERT_TRUE (pumpMessagesUntil ([] { return openFileDialog() != nullptr; })) << menuItem << " opened no chooser";
        auto* dialog = openFileDialog();
        auto* browser = findChild<juce::FileBrowserComponent> (*dialog);
        ASSERT_NE (browser, nullptr);
        auto* nameField = findChild<juce::TextEditor> (*browser, [] (juce::TextEditor& t) { return t.isShowing() && ! t.isReadOnly(); });
        ASSERT_NE (nameField, nullptr);
        hands.retype (*nameField, file.getFullPathName());
        if (openFileDialog() != nullptr)  // Return may have confirmed already
        {
            auto* button = buttonTitled (*dialog, action);
            ASSERT_NE (button, nullptr) << "no " << action << " button";
            ASSERT_TRUE (button->isEnabled()) << "the chooser does not take " << file.getFullPathName();
            hands.click (*button);
        }
        EXPECT_TRUE (pumpMessagesUntil ([] { return openFileDialog() == nullptr; }));
        ASSERT_TRUE (hands.focus (*editor));
    }

    app_testing::ScopedWindowTurn turn;
    app_testing::ScopedTemporaryHome home;
    std::unique_ptr<JourneyApplication> app;
    OrvelEditor* editor = nullptr;
    OrvelProcessor* processor = nullptr;
    Hands hands;
};

TEST_F (ApplicationJourney, FromPlayToClosingTheWindow)
{
    auto& e = *editor;
    auto& p = *processor;
    auto meterPixels = [&]
    {
        const auto area = e.masterStrip.meterArea.withTrimmedTop (4).withHeight (22);
        return e.masterStrip.createComponentSnapshot (area, false);
    };
    auto sameImage = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };

    // PLAY: the transport starts and the output meters move.
    const auto silentMeters = meterPixels();
    hands.click (e.playButton);
    EXPECT_EQ (e.playButton.getButtonText(), "PAUSE");
    ASSERT_TRUE (pumpMessagesUntil ([&] { return p.outputPeakLeft.load() > 1.0e-3f && p.outputPeakRight.load() > 1.0e-3f; }))
        << "the output stays silent";
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! sameImage (meterPixels(), silentMeters); })) << "the meters do not move";

    // A factory preset from the picker: a category, then one of its presets.
    const auto beforePreset = soundOf (p);
    hands.click (e.presetButton);
    auto* picker = e.surface.presetPicker.get();
    ASSERT_TRUE (picker != nullptr && picker->isShowing()) << "PRESET opened no picker";
    ASSERT_GE (picker->rows.size(), 2u);
    hands.click (*picker->rows[0]);
    ASSERT_GE (picker->bankIndex, 0) << "the category did not open";
    ASSERT_GE (picker->rows.size(), 2u);
    const auto chosenName = picker->rows[1]->getButtonText();
    hands.click (*picker->rows[1]);
    pumpMessages (30);
    ASSERT_GE (p.preset.load(), 0);
    EXPECT_EQ (OrvelSurface::presetName (p.preset.load()), chosenName);
    // The header names the loaded preset in capitals, marked unsaved: a load is a recorded change.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return e.presetButton.getButtonText().startsWith (chosenName.toUpperCase() + " *  "); }))
        << e.presetButton.getButtonText();
    const auto presetSound = soundOf (p);
    EXPECT_NE (presetSound, beforePreset);

    // DICE, then undo twice (the button, then the key) and redo.
    hands.click (e.diceButton);
    EXPECT_TRUE (e.surface.statusMessage.startsWith ("Full ambient patch: ")) << e.surface.statusMessage;
    EXPECT_NE (soundOf (p), presetSound);
    hands.click (e.undoButton);
    EXPECT_EQ (soundOf (p), presetSound) << "the first undo takes the dice back";
    ASSERT_TRUE (hands.focus (e));
    EXPECT_TRUE (hands.press (e, juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 'z')));
    EXPECT_EQ (soundOf (p), beforePreset) << "the second undo takes the preset back";
    hands.click (e.redoButton);
    EXPECT_EQ (soundOf (p), presetSound) << "redo loads the preset again";

    // PERFORM: scene A, a level changed, scene B, then the morph half way.
    hands.click (e.performButton);
    auto& perform = e.performView;
    ASSERT_TRUE (perform.isShowing());
    reveal (perform.captureAButton);
    hands.click (perform.captureAButton);
    EXPECT_TRUE (p.hasSceneA.load());
    auto& fader = perform.levelSliders[0];
    reveal (fader);
    const float levelA = testing_support::plainValue (p, "grainVolume");
    hands.drag (fader, { 10, fader.getHeight() / 2 }, { fader.getWidth() / 3, fader.getHeight() / 2 });
    const float levelB = testing_support::plainValue (p, "grainVolume");
    EXPECT_GT (std::abs (levelB - levelA), 0.05f) << "the fader did not move the level";
    reveal (perform.captureBButton);
    hands.click (perform.captureBButton);
    EXPECT_TRUE (p.hasSceneB.load());
    hands.click (perform.morphButton);
    EXPECT_EQ (perform.morphButton.getButtonText(), "MORPH ON");
    ASSERT_NO_FATAL_FAILURE (typeValue (perform.morphDial.slider, "50"));
    EXPECT_NEAR (testing_support::plainValue (p, "sceneMorph"), 0.5f, 0.01f);
    EXPECT_EQ (testing_support::plainValue (p, "sceneOn"), 1.0f);
    // EDIT A brings scene A's level back and leaves the morph.
    hands.click (perform.editAButton);
    EXPECT_NEAR (testing_support::plainValue (p, "grainVolume"), levelA, 1.0e-4f);
    EXPECT_EQ (perform.morphButton.getButtonText(), "MORPH OFF");

    // Every pop-over panel MENU offers opens over the editor and closes with its CLOSE button.
    const std::pair<const char*, std::unique_ptr<juce::Component>*> panels[] {
        { "Sound designer...", &e.soundDesignerPanel },
        { "Voice filters...", &e.voiceFilterPanel },
        { "Audio performance...", &e.audioPerformancePanel },
    };
    for (const auto& [item, panel] : panels)
    {
        SCOPED_TRACE (item);
        ASSERT_NO_FATAL_FAILURE (chooseFromMenu (item));
        auto* shown = dynamic_cast<OrvelPopoverPanel*> (panel->get());
        ASSERT_TRUE (shown != nullptr && shown->isOpen() && shown->isShowing());
        auto* close = buttonTitled (*shown, "CLOSE");
        ASSERT_NE (close, nullptr);
        hands.click (*close);
        EXPECT_FALSE (shown->isOpen());
        EXPECT_FALSE (shown->isShowing());
    }

    // A take of two bars: a quick tempo and no tail set on PERFORM, then RECORD and its STOP.
    ASSERT_NO_FATAL_FAILURE (typeValue (perform.tempoDial.slider, "160"));
    ASSERT_NO_FATAL_FAILURE (typeValue (perform.tailDial.slider, "0"));
    EXPECT_EQ (testing_support::plainValue (p, "tempo"), 160.0f);
    EXPECT_EQ (testing_support::plainValue (p, "recordTail"), 0.0f);
    hands.click (e.recordButton);
    ASSERT_TRUE (p.takeRecording.load()) << e.transientMessage;
    const auto twoBars = (juce::uint64) (2 * 4 * 60.0 / 160.0 * p.currentSampleRate.load());
    ASSERT_TRUE (pumpMessagesUntil ([&] { return p.recorder.framesWritten.load() >= twoBars; }, 20000));
    EXPECT_TRUE (e.recordButton.getButtonText().startsWith ("STOP "));
    hands.click (e.recordButton);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! p.takeRecording.load() && ! p.takeFinishRequested.load() && ! p.recorder.running.load(); }, 20000))
        << "the take never ended";
    const auto take = p.recorder.takeFolder;
    ASSERT_TRUE (take.isAChildOf (home.folder)) << take.getFullPathName();
    for (const char* stem : PerformanceRecorder::names)
    {
        SCOPED_TRACE (stem);
        std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (
            new juce::FileInputStream (take.getChildFile (stem)), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->numChannels, 2u);
        EXPECT_EQ (reader->sampleRate, 48000.0);
        EXPECT_GE ((juce::uint64) reader->lengthInSamples, twoBars);
    }
    EXPECT_EQ (take.findChildFiles (juce::File::findFiles, false, "*.wav").size(), 9);

    // Back to playing, then save the project, change the sound, open the project again.
    if (testing_support::plainValue (p, "playing") < 0.5f)
        hands.click (e.playButton);
    hands.click (e.editButton);
    const auto project = home.folder.getChildFile ("Evening drift.orvelgrain");
    ASSERT_NO_FATAL_FAILURE (chooseFile ("Save project...", 0, project, "Save"));
    ASSERT_TRUE (project.existsAsFile()) << e.surface.statusMessage;
    EXPECT_EQ (e.surface.statusMessage, "Saved Evening drift.orvelgrain");
    const auto savedSound = soundOf (p);
    juce::MemoryBlock savedState;
    p.getStateInformation (savedState);

    hands.click (e.diceButton);
    ASSERT_NE (soundOf (p), savedSound);
    juce::MemoryBlock changedState;
    p.getStateInformation (changedState);

    ASSERT_NO_FATAL_FAILURE (chooseFile ("Open project...", 1, project, "Open"));
    EXPECT_EQ (e.surface.statusMessage, "Project restored, including its source audio.");
    EXPECT_EQ (soundOf (p), savedSound);
    juce::MemoryBlock reopenedState;
    p.getStateInformation (reopenedState);

    // Heard again: the reopened sound renders what the saved one did, sample for sample, and
    // the changed sound does not.
    const auto saved = renderedFrom (savedState), reopened = renderedFrom (reopenedState), changed = renderedFrom (changedState);
    EXPECT_GT (peakOf (saved), 1.0e-3f) << "the saved sound plays";
    EXPECT_TRUE (reopened == saved) << "the project plays its saved sound again";
    EXPECT_FALSE (changed == saved);

    // Closing the window quits; afterwards only the project and the take are on disk.
    ASSERT_NE (app->window->getPeer(), nullptr);
    app->window->getPeer()->handleUserClosingWindow();
    EXPECT_TRUE (app->quitRequested) << "closing the window does not quit";
    app->shutdown();
    EXPECT_EQ (app->window, nullptr);
    EXPECT_EQ (app->offlineRenderer, nullptr);

    std::set<juce::String> expected { project.getFileName() };
    for (const auto& file : take.findChildFiles (juce::File::findFiles, false))
        expected.insert (file.getRelativePathFrom (home.folder));
    EXPECT_EQ (filesBelow (home.folder), expected);
}
