// Dials and switches driven through a real window: drags, typed values, resets and keys each
// reach the parameter as one named undo step; the scene-morphed dials take over from the morph.
#include "editor/Dial.h"
#include "editor/InstrumentLook.h"
#include "editor/Switch.h"
#include "editor/Theme.h"
#include "PaintProbe.h"
#include "TestSupport.h"
#include "WindowDriver.h"

#include <memory>

namespace
{
using testing_support::plainValue;
using testing_support::setPlain;
using window_driver::valueBox;

// A window with the instrument's look holding one dial or switch.
struct ControlScene
{
    ControlScene() { window.top.setLookAndFeel (&look); }
    ~ControlScene()
    {
        dial.reset();
        button.reset();
        window.top.setLookAndFeel (nullptr);
    }

    Dial& addDial (const char* id)
    {
        dial = std::make_unique<Dial> (processor, id, "CAPTION", "A tooltip", Theme::coral);
        dial->setBounds (20, 20, 120, 130);
        window.top.addAndMakeVisible (*dial);
        return *dial;
    }

    // The value typed into the dial's box and confirmed with Return.
    void type (const juce::String& text) { window.typeInto (dial->slider, text); }

    size_t steps() const { return processor.undoStack.size(); }
    juce::String lastStep() const { return processor.undoStack.empty() ? juce::String() : processor.undoStack.back().label; }

    window_driver::Window window { 400, 300 };
    InstrumentLook look;
    OrvelProcessor processor;
    std::unique_ptr<Dial> dial;
    std::unique_ptr<Switch> button;
};

}

// The attachment installs the parameter's own texts ("0.60"); the dial's replace them.
TEST (Dial, ShowsItsOwnTextAndFollowsTheParameter)
{
    OrvelProcessor processor;
    Dial gain (processor, "gain", "MASTER", "", Theme::mixer);
    EXPECT_EQ (gain.slider.getTextFromValue (gain.slider.getValue()), "-4.4 dB");
    EXPECT_EQ (valueBox (gain.slider).getText(), "-4.4 dB");
    EXPECT_EQ (gain.slider.getComponentID(), "gain");
    EXPECT_EQ (gain.slider.getName(), "Output gain");
    EXPECT_FALSE (gain.slider.sceneControl);

    setPlain (processor, "gain", 0.25f);
    EXPECT_DOUBLE_EQ (gain.slider.getValue(), 0.25);
    EXPECT_EQ (valueBox (gain.slider).getText(), "-12.0 dB");

    Dial tempo (processor, "tempo", "TEMPO", "", Theme::phrase);
    EXPECT_EQ (valueBox (tempo.slider).getText(), "72 BPM");

    for (auto* id : { "rotation", "gravity", "bounce", "drift", "bloom", "space" })
        EXPECT_TRUE (Dial (processor, id, "", "", Theme::mint).slider.sceneControl) << id;
    EXPECT_THROW (Dial (processor, "noSuchParameter", "", "", Theme::mint), std::invalid_argument);
}

// A dial keeps its picture between page repaints; a value the parameter moves to must still
// show at once, exactly as a freshly built dial at that value draws it.
TEST (Dial, KeptPictureFollowsTheParameter)
{
    InstrumentLook look;
    OrvelProcessor processor;
    const auto pageWith = [&] (std::function<void (juce::Component&)> use)
    {
        juce::Component page;
        page.setLookAndFeel (&look);
        page.setSize (100, 130);
        Dial dial (processor, "drift", "DRIFT", "", Theme::mint);
        dial.setBounds (page.getLocalBounds());
        page.addAndMakeVisible (dial);
        use (page);
        page.removeChildComponent (&dial);
        page.setLookAndFeel (nullptr);
    };

    for (const float scale : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (scale);
        setPlain (processor, "drift", 0.2f);
        juce::Image before, after, fresh;
        pageWith ([&] (juce::Component& page)
        {
            before = paint_probe::paintComponent (page, scale, Theme::panel).image;
            setPlain (processor, "drift", 0.8f);
            after = paint_probe::paintComponent (page, scale, Theme::panel).image;
        });
        pageWith ([&] (juce::Component& page) { fresh = paint_probe::paintComponent (page, scale, Theme::panel).image; });
        EXPECT_FALSE (paint_probe::samePixels (before, after));
        EXPECT_TRUE (paint_probe::samePixels (after, fresh)) << "the kept picture went stale";
    }
}

TEST (Dial, DragTypeAndResetAreOneNamedStepEach)
{
    ControlScene scene;
    REQUIRE_WINDOW (scene);
    auto& dial = scene.addDial ("size");  // 10..2000 ms, default 350
    auto& slider = dial.slider;
    const juce::String name = "Grain length (ms)";

    // 50 px up is a fifth of the 250 px a full turn takes: 350 + 0.2 x 1990 ms.
    scene.window.drag (slider, { 60, 50 }, { 60, 0 });
    EXPECT_NEAR (plainValue (scene.processor, "size"), 748.0f, 0.5f);
    EXPECT_EQ (scene.steps(), 1u);
    EXPECT_EQ (scene.lastStep(), name);

    scene.type ("1.2 s");
    EXPECT_NEAR (plainValue (scene.processor, "size"), 1200.0f, 0.01f);
    EXPECT_EQ (valueBox (slider).getText(), "1.20 s");
    EXPECT_EQ (scene.steps(), 2u);
    EXPECT_EQ (scene.lastStep(), name);

    scene.window.doubleClick (slider, juce::Point<int> { 60, 40 });
    EXPECT_NEAR (plainValue (scene.processor, "size"), 350.0f, 0.01f);
    EXPECT_EQ (scene.steps(), 3u);

    scene.type ("90");
    EXPECT_EQ (scene.steps(), 4u);
    scene.window.clickWith (slider, juce::ModifierKeys::altModifier, juce::Point<int> { 60, 40 });
    EXPECT_NEAR (plainValue (scene.processor, "size"), 350.0f, 0.01f);
    EXPECT_EQ (scene.steps(), 5u);

    scene.processor.undo();
    EXPECT_NEAR (plainValue (scene.processor, "size"), 90.0f, 0.01f);
    EXPECT_NEAR (slider.getValue(), 90.0, 0.01) << "the dial follows undo";
}

TEST (Switch, EachClickIsOneNamedStep)
{
    ControlScene scene;
    REQUIRE_WINDOW (scene);
    scene.button = std::make_unique<Switch> (scene.processor, "freeze", "FREEZE");
    scene.button->setBounds (20, 20, 100, 30);
    scene.window.top.addAndMakeVisible (*scene.button);
    EXPECT_EQ (scene.button->getComponentID(), "freeze");
    EXPECT_EQ (scene.button->getButtonText(), "FREEZE");

    const bool before = plainValue (scene.processor, "freeze") > 0.5f;
    scene.window.click (*scene.button);
    EXPECT_NE (plainValue (scene.processor, "freeze") > 0.5f, before);
    EXPECT_EQ (scene.button->getToggleState(), ! before);
    EXPECT_EQ (scene.steps(), 1u);
    EXPECT_EQ (scene.lastStep(), scene.processor.parameters.getParameter ("freeze")->getName (64));

    setPlain (scene.processor, "freeze", before ? 1.0f : 0.0f);
    EXPECT_EQ (scene.button->getToggleState(), before) << "the switch follows its parameter";
}

// Scenes hold drift 0.2 (A) and 0.8 (B); at morph 0.5 it is heard, and shown, at 0.5 while the
// parameter holds 0.8. Returns the DRIFT dial's slider showing the morph.
namespace
{
OrvelDialSlider& morphedDrift (ControlScene& scene)
{
    auto& processor = scene.processor;
    processor.prepareToPlay (48000.0, 64);
    setPlain (processor, "drift", 0.2f);
    processor.captureScene (0);
    setPlain (processor, "drift", 0.8f);
    processor.captureScene (1);
    setPlain (processor, "sceneMorph", 0.5f);
    setPlain (processor, "sceneOn", 1.0f);
    testing_support::renderBlocks (processor, 64, 2);
    processor.undoStack.clear();

    auto& slider = scene.addDial ("drift").slider;
    slider.setValue (processor.sceneValueForUI ("drift"), juce::dontSendNotification);  // what the strip's refresh does
    return slider;
}

// The control's bit in the processor's mask of controls taken over from the morph.
int sceneBit (const char* id)
{
    for (int i = 0; i < OrvelProcessor::numSceneEditIds; ++i)
        if (juce::String (OrvelProcessor::sceneEditIds[i]) == id)
            return i;
    return -1;
}
}

// 25 px up is a tenth of the 250 px a full turn takes: from the heard 0.5 to 0.6, not 0.9.
TEST (Dial, DragOnAMorphedDialContinuesFromWhatIsHeard)
{
    ControlScene scene;
    REQUIRE_WINDOW (scene);
    auto& slider = morphedDrift (scene);
    ASSERT_NEAR (slider.getValue(), 0.5, 1.0e-6);
    bool touchedDuringDrag = false;
    slider.onValueChange = [&] { touchedDuringDrag = touchedDuringDrag || slider.touching; };

    scene.window.drag (slider, { 60, 50 }, { 60, 25 });
    EXPECT_NEAR (plainValue (scene.processor, "drift"), 0.6f, 1.0e-5f);
    EXPECT_TRUE (touchedDuringDrag);
    EXPECT_FALSE (slider.touching) << "the gesture ended with the release";
    EXPECT_EQ (scene.processor.sceneTakenMask.load() >> sceneBit ("drift") & 1u, 1u) << "taken over from the morph";
    ASSERT_EQ (scene.steps(), 1u);
    EXPECT_EQ (scene.lastStep(), "Drift macro");
    scene.processor.undo();
    EXPECT_FLOAT_EQ (plainValue (scene.processor, "drift"), 0.8f);
}

TEST (Dial, ArrowKeyOnAMorphedDialTakesItOverFromWhatIsHeard)
{
    ControlScene scene;
    REQUIRE_WINDOW (scene);
    auto& processor = scene.processor;
    auto& slider = morphedDrift (scene);
    ASSERT_NEAR (slider.getValue(), 0.5, 1.0e-6);
    slider.grabKeyboardFocus();
    ASSERT_TRUE (slider.hasKeyboardFocus (false));

    const int driftBit = sceneBit ("drift");
    ASSERT_GE (driftBit, 0);

    // Shift held: the framework's slider ignores the key, nothing is taken over or recorded.
    EXPECT_FALSE (scene.window.press (juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FLOAT_EQ (plainValue (processor, "drift"), 0.8f);
    EXPECT_EQ (processor.sceneTakenMask.load() >> driftBit & 1u, 0u);
    EXPECT_TRUE (processor.undoStack.empty());

    // One step of the range's hundredth, from the heard 0.5, not from the stored 0.8.
    EXPECT_TRUE (scene.window.press (juce::KeyPress::upKey));
    EXPECT_NEAR (plainValue (processor, "drift"), 0.51f, 1.0e-5f);
    EXPECT_EQ (processor.sceneTakenMask.load() >> driftBit & 1u, 1u);
    ASSERT_EQ (processor.undoStack.size(), 1u);
    EXPECT_EQ (processor.undoStack.back().label, "Drift macro");
    EXPECT_FALSE (slider.touching) << "the gesture ended with the key";

    EXPECT_TRUE (scene.window.press (juce::KeyPress::leftKey));
    EXPECT_NEAR (plainValue (processor, "drift"), 0.50f, 1.0e-5f);
    EXPECT_EQ (processor.undoStack.size(), 2u);
    processor.undo();
    processor.undo();
    EXPECT_FLOAT_EQ (plainValue (processor, "drift"), 0.8f) << "undo goes back to the stored value";
}
