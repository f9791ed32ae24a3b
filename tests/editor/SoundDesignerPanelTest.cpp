// Sound-designer panel: sections and pages, layout at both editor sizes, shape-dependent
// enabling, starters and the designer switch, the shared atmosphere filter, note limits and
// note texts, and a wave drag cut short by an oscillator change.
#include "core/OrvelProcessor.h"
#include "editor/InstrumentLook.h"
#include "editor/OrvelSoundDesignerPanel.h"
#include "engine/SynthDesigner.h"
#include "surface/PointerWindow.h"
#include "TestSupport.h"
#include "WindowDriver.h"

namespace
{
using Panel = OrvelSoundDesignerPanel;
using testing_support::plainValue;
using testing_support::setPlain;

// The editor the panel covers: a plain component with the instrument's look.
struct Scene
{
    explicit Scene (int section, int width = 1260, int height = 800)
    {
        editor.setLookAndFeel (&look);
        editor.setSize (width, height);
        panel = std::make_unique<Panel> (editor, processor, section);
    }
    ~Scene()
    {
        panel.reset();
        editor.setLookAndFeel (nullptr);
    }
    void choose (juce::ComboBox& box, int id) { box.setSelectedId (id, juce::sendNotificationSync); }

    OrvelProcessor processor;
    InstrumentLook look;
    juce::Component editor;
    std::unique_ptr<Panel> panel;
};

juce::String dialIds (const Panel& panel)
{
    juce::StringArray ids;
    for (auto& d : panel.dials)
        ids.add (d->slider.getComponentID());
    return ids.joinIntoString (" ");
}
}

// Where a section change lands, from the page it leaves; sections past the designer layers
// never reach the oscillator pages, INPUT and FX RETURN never NOTE RANGE.
TEST (SoundDesignerPanel, SectionsMoveThePage)
{
    struct Opening { int initial, section, page; };
    for (auto c : { Opening { 0, 0, Panel::oscillators }, Opening { 5, 5, Panel::oscillators }, Opening { 6, 6, Panel::noteRange },
                    Opening { 7, 7, Panel::filter }, Opening { 8, 8, Panel::filter }, Opening { 12, 8, Panel::filter },
                    Opening { -3, 0, Panel::oscillators } })
    {
        Scene scene (c.initial);
        SCOPED_TRACE (c.initial);
        EXPECT_EQ (scene.panel->section, c.section);
        EXPECT_EQ (scene.panel->page, c.page);
        EXPECT_EQ (scene.panel->sectionChoice.getSelectedId(), c.section + 1);
    }

    struct Change { int fromSection, fromPage, toSection, page; };
    const Change changes[] {
        { 0, Panel::oscillators, 7, Panel::filter },   // GRAINS -> INPUT
        { 0, Panel::motion, 6, Panel::noteRange },     // GRAINS -> DRUMS
        { 6, Panel::noteRange, 7, Panel::filter },     // DRUMS on NOTE RANGE -> INPUT
        { 7, Panel::filter, 0, Panel::filter },        // INPUT on FILTER -> GRAINS stays
        { 2, Panel::noteRange, 8, Panel::filter },
        { 3, Panel::noteRange, 6, Panel::noteRange },
        { 3, Panel::filter, 6, Panel::filter },
    };
    Scene scene (0);
    auto& panel = *scene.panel;
    for (auto& c : changes)
    {
        SCOPED_TRACE (juce::String (c.fromSection) + " page " + juce::String (c.fromPage) + " -> " + juce::String (c.toSection));
        scene.choose (panel.sectionChoice, c.fromSection + 1);
        panel.pageButtons[c.fromPage].onClick();
        scene.choose (panel.sectionChoice, c.toSection + 1);
        EXPECT_EQ (panel.section, c.toSection);
        EXPECT_EQ (panel.page, c.page);
    }

    // What each kind of section shows and allows.
    scene.choose (panel.sectionChoice, 7);  // DRUMS
    EXPECT_EQ (panel.page, Panel::filter);
    panel.pageButtons[Panel::noteRange].onClick();
    EXPECT_TRUE (panel.limitNotesButton.isVisible());
    EXPECT_EQ (dialIds (panel), "rangeDrumsLow rangeDrumsHigh");
    EXPECT_FALSE (panel.useSynthButton.isVisible());
    EXPECT_FALSE (panel.starterChoice.isEnabled());
    EXPECT_FALSE (panel.pageButtons[Panel::oscillators].isEnabled());
    EXPECT_TRUE (panel.pageButtons[Panel::noteRange].isEnabled());
    scene.choose (panel.sectionChoice, 8);  // INPUT
    EXPECT_TRUE (panel.filterModeChoice.isVisible());
    EXPECT_FALSE (panel.limitNotesButton.isVisible());
    EXPECT_FALSE (panel.pageButtons[Panel::noteRange].isEnabled());
    EXPECT_TRUE (panel.pageButtons[Panel::filter].getToggleState());
    EXPECT_EQ (dialIds (panel), "inputFilterCutoff inputFilterRes inputFilterDrive inputFilterMix");
    scene.choose (panel.sectionChoice, 4);  // BASS filters on the bass channel
    EXPECT_EQ (dialIds (panel), "bassFilterCutoff bassFilterRes bassFilterDrive bassFilterMix");
    EXPECT_EQ (panel.curve.channel, 6);

    // The oscillator number survives section and page changes.
    panel.pageButtons[Panel::oscillators].onClick();
    panel.oscillatorButtons[2].onClick();
    scene.choose (panel.sectionChoice, 2);
    panel.pageButtons[Panel::shaping].onClick();
    EXPECT_EQ (dialIds (panel), "designAster3Width designAster3Ratio designAster3Warp designAster3Detune");
    EXPECT_TRUE (panel.oscillatorButtons[2].getToggleState());
    EXPECT_EQ (panel.wave.layer, 1);
    EXPECT_EQ (panel.wave.oscillator, 2);
}

// Card min(W, 784) - 24 by min(H, 644) - 24, centred; content inset 16; rows and dial blocks
// worked by hand from the layout rules.
TEST (SoundDesignerPanel, LayoutAtBothEditorSizes)
{
    {
        Scene scene (0);
        auto& p = *scene.panel;
        EXPECT_EQ (p.getBounds(), juce::Rectangle<int> (0, 0, 1260, 800));
        EXPECT_EQ (p.cardBounds, juce::Rectangle<int> (250, 90, 760, 620));
        EXPECT_EQ (p.closeButton.getBounds(), juce::Rectangle<int> (918, 106, 76, 44));
        EXPECT_EQ (p.useSynthButton.getBounds(), juce::Rectangle<int> (778, 106, 132, 44));
        EXPECT_EQ (p.sectionChoice.getBounds(), juce::Rectangle<int> (266, 156, 359, 44));
        EXPECT_EQ (p.starterChoice.getBounds(), juce::Rectangle<int> (635, 156, 359, 44));
        // Page slots 145, 145, 146, 146, 146, each button 2 px in from both sides.
        const int pageX[] { 268, 413, 558, 704, 850 }, pageW[] { 141, 141, 142, 142, 142 };
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ (p.pageButtons[i].getBounds(), juce::Rectangle<int> (pageX[i], 206, pageW[i], 44)) << i;
        EXPECT_EQ (p.hintBounds, juce::Rectangle<int> (266, 662, 728, 32));
        EXPECT_EQ (p.oscillatorButtons[3].getBounds(), juce::Rectangle<int> (814, 258, 178, 44));
        EXPECT_EQ (p.shapeChoice.getBounds(), juce::Rectangle<int> (266, 308, 359, 44));
        EXPECT_EQ (p.wavetableChoice.getBounds(), juce::Rectangle<int> (635, 308, 359, 44));
        EXPECT_EQ (p.wave.getBounds(), juce::Rectangle<int> (266, 360, 728, 168));
        ASSERT_EQ (p.dials.size(), 6u);
        EXPECT_EQ (p.dials[0]->getBounds(), juce::Rectangle<int> (266, 534, 234, 60));
        // The third column starts 2 x 728 / 3 = 485 px in.
        EXPECT_EQ (p.dials[5]->getBounds(), juce::Rectangle<int> (751, 598, 234, 60));

        p.pageButtons[Panel::filter].onClick();
        EXPECT_EQ (p.filterModeChoice.getBounds(), juce::Rectangle<int> (266, 258, 728, 44));
        EXPECT_EQ (p.curve.getBounds(), juce::Rectangle<int> (266, 310, 728, 204));
        ASSERT_EQ (p.dials.size(), 4u);
        EXPECT_EQ (p.dials[0]->getBounds(), juce::Rectangle<int> (266, 522, 356, 66));
        EXPECT_EQ (p.dials[3]->getBounds(), juce::Rectangle<int> (630, 592, 356, 66));

        p.pageButtons[Panel::noteRange].onClick();
        EXPECT_EQ (p.limitNotesButton.getBounds(), juce::Rectangle<int> (272, 258, 352, 44));
        EXPECT_EQ (p.fullRangeButton.getBounds(), juce::Rectangle<int> (636, 258, 352, 44));
        EXPECT_EQ (p.dials[1]->getBounds(), juce::Rectangle<int> (630, 318, 356, 76));
        EXPECT_EQ (p.infoBounds, juce::Rectangle<int> (266, 398, 728, 264));

        p.pageButtons[Panel::motion].onClick();
        EXPECT_EQ (p.dials[0]->getBounds(), juce::Rectangle<int> (266, 258, 356, 76));
        EXPECT_EQ (p.infoBounds, juce::Rectangle<int> (266, 338, 728, 324));

        // Following the editor: the card re-centres at the smaller size.
        scene.editor.setSize (760, 600);
        EXPECT_EQ (p.cardBounds, juce::Rectangle<int> (12, 12, 736, 576));
    }
    Scene scene (0, 760, 600);
    auto& p = *scene.panel;
    EXPECT_EQ (p.cardBounds, juce::Rectangle<int> (12, 12, 736, 576));
    EXPECT_EQ (p.hintBounds, juce::Rectangle<int> (28, 540, 704, 32));
    EXPECT_EQ (p.wave.getBounds(), juce::Rectangle<int> (28, 282, 704, 124));
    EXPECT_EQ (p.dials[4]->getBounds(), juce::Rectangle<int> (262, 476, 226, 60));
}

// The wavetable chooser and TABLE POSITION follow the shape at once; on SHAPING each dial
// belongs to its shapes.
TEST (SoundDesignerPanel, ShapeEnablesItsControls)
{
    Scene scene (2);
    auto& p = *scene.panel;
    auto& processor = scene.processor;
    const char* shapeId = SynthDesigner::oscIds[2][0][SynthDesigner::fieldShape];
    scene.choose (p.shapeChoice, 1);  // SAW
    EXPECT_EQ (plainValue (processor, shapeId), 0.0f);
    EXPECT_FALSE (p.wavetableChoice.isEnabled());
    EXPECT_FALSE (p.dials[5]->isEnabled());
    EXPECT_TRUE (p.dials[0]->isEnabled());
    scene.choose (p.shapeChoice, 5);  // WAVETABLE
    EXPECT_EQ (plainValue (processor, shapeId), 4.0f);
    EXPECT_TRUE (p.wavetableChoice.isEnabled());
    EXPECT_TRUE (p.dials[5]->isEnabled());

    p.pageButtons[Panel::shaping].onClick();
    struct Case { int shape; bool width, ratio, warp, detune; };
    for (auto c : { Case { 0, false, false, false, false }, Case { 1, true, false, false, false },
                    Case { 5, false, false, false, true }, Case { 6, false, true, false, false },
                    Case { 8, false, false, true, false }, Case { 9, false, true, true, false } })
    {
        SCOPED_TRACE (c.shape);
        scene.choose (p.shapeChoice, c.shape + 1);
        EXPECT_EQ (p.dials[0]->isEnabled(), c.width);
        EXPECT_EQ (p.dials[1]->isEnabled(), c.ratio);
        EXPECT_EQ (p.dials[2]->isEnabled(), c.warp);
        EXPECT_EQ (p.dials[3]->isEnabled(), c.detune);
    }

    // An edit from elsewhere shows within one timer period.
    setPlain (processor, shapeId, (float) SynthDesigner::pulse);
    EXPECT_TRUE (testing_support::pumpMessagesUntil ([&] { return p.dials[0]->isEnabled(); }));
}

// A starter on a layer whose designer is off switches it on in the same step; USE SYNTH then
// gives the layer back its previous type. The starter chooser clears on the next rebuild.
TEST (SoundDesignerPanel, StarterAndUseSynth)
{
    Scene scene (2);  // PAD: "padType" 9 is its designer voice
    auto& p = *scene.panel;
    auto& processor = scene.processor;
    setPlain (processor, "padType", 3.0f);
    p.refresh();
    EXPECT_EQ (p.useSynthButton.getButtonText(), "USE SYNTH");
    processor.undoStack.clear();

    scene.choose (p.starterChoice, 9);  // "WEST / Folded Sub"
    EXPECT_EQ (p.useSynthButton.getButtonText(), "SYNTH ON");
    EXPECT_EQ (plainValue (processor, "padType"), 9.0f);
    ASSERT_EQ (processor.undoStack.size(), 1u);
    EXPECT_EQ (processor.undoStack.back().label, "Load synth voice");
    EXPECT_EQ (p.starterChoice.getSelectedId(), 9);

    p.useSynthButton.onClick();
    EXPECT_EQ (plainValue (processor, "padType"), 3.0f);
    EXPECT_EQ (p.useSynthButton.getButtonText(), "USE SYNTH");
    ASSERT_EQ (processor.undoStack.size(), 2u);
    EXPECT_EQ (processor.undoStack.back().label, "Select synth voice");
    p.useSynthButton.onClick();
    EXPECT_EQ (plainValue (processor, "padType"), 9.0f);

    p.oscillatorButtons[1].onClick();
    EXPECT_EQ (p.starterChoice.getSelectedId(), 0);
    EXPECT_EQ (p.starterChoice.getText(), "");

    // Outside the designer layers a starter changes nothing.
    scene.choose (p.sectionChoice, 8);
    const auto steps = processor.undoStack.size();
    scene.choose (p.starterChoice, 3);
    EXPECT_EQ (processor.undoStack.size(), steps);
}

// Both atmospheres edit the one ATMOSPHERE channel and say so.
TEST (SoundDesignerPanel, AtmospheresShareTheirFilter)
{
    Scene scene (4);
    auto& p = *scene.panel;
    p.pageButtons[Panel::filter].onClick();
    const auto shared = "Atmosphere A and B share this filter. Their oscillators and note limits are independent.";
    EXPECT_EQ (dialIds (p), "textureFilterCutoff textureFilterRes textureFilterDrive textureFilterMix");
    EXPECT_EQ (p.hintText(), shared);
    EXPECT_EQ (p.curve.channel, 3);
    scene.choose (p.sectionChoice, 6);
    EXPECT_EQ (p.page, Panel::filter);
    EXPECT_EQ (p.curve.channel, 3);
    EXPECT_EQ (dialIds (p), "textureFilterCutoff textureFilterRes textureFilterDrive textureFilterMix");
    EXPECT_EQ (p.hintText(), shared);

    setPlain (scene.processor, "textureFilterMode", 4.0f);
    EXPECT_EQ (p.filterModeChoice.getSelectedId(), 5);
    scene.choose (p.filterModeChoice, 3);
    EXPECT_EQ (plainValue (scene.processor, "textureFilterMode"), 2.0f);

    scene.choose (p.sectionChoice, 1);
    EXPECT_EQ (p.hintText(), "Drag cutoff / resonance. More modulation destinations are available on Mod.");
    // The filter texts: whole hertz, percent, one decimal of dB.
    EXPECT_EQ (p.dials[0]->slider.getTextFromValue (1234.6), "1235 Hz");
    EXPECT_EQ (p.dials[1]->slider.getTextFromValue (0.405), "41 %");
    EXPECT_EQ (p.dials[2]->slider.getTextFromValue (2.26), "2.3 dB");
    EXPECT_EQ (p.dials[0]->slider.getValueFromText ("2.5k"), 2500.0);
}

TEST (SoundDesignerPanel, NoteTexts)
{
    EXPECT_EQ (Panel::noteName (60), "C4 (60)");
    EXPECT_EQ (Panel::noteName (61), "C#4 (61)");
    EXPECT_EQ (Panel::noteName (0), "C-1 (0)");
    EXPECT_EQ (Panel::noteName (127), "G9 (127)");

    const std::pair<const char*, int> cases[] {
        { "c4", 60 }, { "Bb3", 58 }, { "F#3", 54 }, { "72", 72 }, { "200", 127 }, { "C-2", 0 }, { "junk", 0 },
        { "", 0 }, { "  a4 ", 69 }, { "E", 16 }, { "-5", 0 }, { "G9", 127 }, { "G#9", 127 }, { "B99999999999", 127 },
    };
    for (auto& [text, note] : cases)
        EXPECT_EQ (Panel::parseNote (text), note) << '"' << text << '"';
}

// LIMIT NOTES and FULL RANGE are one step each; the status line orders the two notes, and
// FULL RANGE turns the limit off within one timer period. A note typed into the box is read
// as a name.
TEST (SoundDesignerPanel, NoteLimits)
{
    Scene scene (6);
    auto& p = *scene.panel;
    auto& processor = scene.processor;
    processor.undoStack.clear();
    EXPECT_EQ (p.statusText(), "NOTE LIMITS OFF");

    p.limitNotesButton.onClick();
    EXPECT_EQ (plainValue (processor, "rangeDrumsOn"), 1.0f);
    EXPECT_TRUE (p.limitNotesButton.getToggleState());
    ASSERT_EQ (processor.undoStack.size(), 1u);
    EXPECT_EQ (processor.undoStack.back().label, "Enable note limits");

    setPlain (processor, "rangeDrumsLow", 72.0f);
    setPlain (processor, "rangeDrumsHigh", 48.0f);
    EXPECT_EQ (p.statusText(), "C3 (48)  TO  C5 (72)");
    EXPECT_EQ (window_driver::valueBox (p.dials[0]->slider).getText(), "C5 (72)");

    p.fullRangeButton.onClick();
    EXPECT_EQ (plainValue (processor, "rangeDrumsOn"), 0.0f);
    EXPECT_EQ (plainValue (processor, "rangeDrumsLow"), 0.0f);
    EXPECT_EQ (plainValue (processor, "rangeDrumsHigh"), 127.0f);
    ASSERT_EQ (processor.undoStack.size(), 2u);
    EXPECT_EQ (processor.undoStack.back().label, "Full note range");
    EXPECT_EQ (p.statusText(), "NOTE LIMITS OFF");
    EXPECT_TRUE (testing_support::pumpMessagesUntil ([&] { return ! p.limitNotesButton.getToggleState(); }));

    p.limitNotesButton.onClick();
    EXPECT_EQ (plainValue (processor, "rangeDrumsOn"), 1.0f);
}

// A note typed into the range box through a real window; Escape closes the panel.
TEST (SoundDesignerPanel, TypedNoteAndClosing)
{
    Scene scene (0);
    window_driver::Window window (1260, 800);
    REQUIRE_FOCUSED_WINDOW (window);
    window.top.addAndMakeVisible (scene.editor);
    auto& p = *scene.panel;
    window.click (p.pageButtons[Panel::noteRange]);
    ASSERT_EQ (p.page, Panel::noteRange);
    window.typeInto (p.dials[1]->slider, "Bb3");
    EXPECT_EQ (plainValue (scene.processor, "rangeGrainHigh"), 58.0f);
    window.typeInto (p.dials[0]->slider, "nonsense");
    EXPECT_EQ (plainValue (scene.processor, "rangeGrainLow"), 0.0f);

    window.click (p, juce::Point<int> (400, 300));  // on the card, on no control
    EXPECT_TRUE (p.isVisible());
    window.click (p, juce::Point<int> (100, 100));  // the dimmed area
    EXPECT_FALSE (p.isVisible());
    EXPECT_EQ (p.getParentComponent(), nullptr);
}

// Changing the oscillator while the wave is held ends the drag's step first; the release then
// does nothing more, and the next drag is a step of its own.
TEST (SoundDesignerPanel, OscillatorChangeEndsAWaveDrag)
{
    if (! window_driver::hasDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    Scene scene (0);
    auto& p = *scene.panel;
    auto& processor = scene.processor;
    setPlain (processor, SynthDesigner::oscIds[0][0][SynthDesigner::fieldShape], (float) SynthDesigner::pulse);
    setPlain (processor, SynthDesigner::oscIds[0][1][SynthDesigner::fieldShape], (float) SynthDesigner::pulse);
    processor.undoStack.clear();
    surface_testing::PointerWindow window (scene.editor);
    const auto middle = p.wave.getLocalBounds().getCentre().toFloat();

    window.press (p.wave, middle.withX (20.0f));
    window.dragTo (p.wave, middle);
    ASSERT_TRUE (p.wave.dragging);
    p.oscillatorButtons[1].onClick();
    EXPECT_FALSE (p.wave.dragging);
    ASSERT_EQ (processor.undoStack.size(), 1u);
    EXPECT_EQ (processor.undoStack.back().label, "Shape oscillator");
    window.release (p.wave, middle);
    EXPECT_EQ (processor.undoStack.size(), 1u);

    const char* width2 = SynthDesigner::oscIds[0][1][SynthDesigner::fieldWidth];
    window.click (p.wave, middle.withX ((float) p.wave.getWidth() - 1.0f));
    EXPECT_NEAR (plainValue (processor, width2), 0.95f, 1.0e-6f);
    EXPECT_EQ (processor.undoStack.size(), 2u);
}

// The section list opens as a menu card over the modal panel and a row click reaches it; Escape
// then closes the designer.
TEST (SoundDesignerPanel, SectionListOverThePanel)
{
    Scene scene (0);
    window_driver::Window window (1260, 800);
    REQUIRE_FOCUSED_WINDOW (window);
    window.top.addAndMakeVisible (scene.editor);
    auto& p = *scene.panel;
    window.click (p.sectionChoice);
    testing_support::pumpMessagesUntil ([&] { return p.sectionChoice.openPanel != nullptr; });
    auto* menu = p.sectionChoice.openPanel.getComponent();
    ASSERT_NE (menu, nullptr);
    juce::TextButton* input = nullptr;
    for (auto& row : menu->rowButtons)
        if (row->isVisible() && row->getButtonText().endsWith ("INPUT"))
            input = row.get();
    ASSERT_NE (input, nullptr);
    window.click (*input);
    EXPECT_TRUE (testing_support::pumpMessagesUntil ([&] { return p.section == 7; }));
    EXPECT_EQ (p.page, Panel::filter);

    EXPECT_TRUE (testing_support::pumpMessagesUntil ([&] { return p.hasKeyboardFocus (true); }));
    window.press (juce::KeyPress::escapeKey);
    EXPECT_FALSE (p.isVisible());
}
