// The sound designer: a pop-over workbench for the six layers' four-oscillator designer voices,
// their voice starters and designer switches, and two per-channel settings that live elsewhere
// in the engine (the mixer channel's voice filter and the layer's note range). Nine sections,
// five pages; every change of section, page or oscillator rebuilds the bound controls, and a
// 12 Hz refresh keeps texts and enabling in step with edits made elsewhere.
#pragma once

#include <JuceHeader.h>

#include <memory>
#include <vector>

#include "editor/Dial.h"
#include "editor/OrvelChoice.h"
#include "editor/OrvelFilterCurve.h"
#include "editor/OrvelPopoverPanel.h"
#include "editor/OrvelSynthWave.h"

class OrvelProcessor;

class OrvelSoundDesignerPanel : public OrvelPopoverPanel
{
public:
    enum Page { oscillators = 0, shaping, motion, filter, noteRange, numPages };
    static constexpr int numSections = 9;  // the six designer layers, DRUMS, INPUT, FX RETURN

    // Opens over `editor` at once; the editor owns the panel.
    OrvelSoundDesignerPanel (juce::Component& editor, OrvelProcessor&, int initialSection);
    ~OrvelSoundDesignerPanel() override;

    void rebuild();
    void refresh();
    void tick() override { refresh(); }
    void addDial (const juce::String& parameterId, const juce::String& label, const juce::String& tooltip);

    // "C4 (60)": the note name with sharps, middle C being C4, and the number.
    static juce::String noteName (int note);
    // A note name ("F#3", "Bb3", "c-1") or a MIDI number, as 0..127; anything else is 0.
    static int parseNote (const juce::String& text);

    // The hint line under the page, and the NOTE RANGE page's status line.
    juce::String hintText() const;
    juce::String statusText() const;

    static juce::Colour sectionColour (int section);
    // The mixer channel whose voice filter the section's FILTER page edits.
    static int filterChannel (int section);

    OrvelProcessor& processor;
    int section = 0;
    int oscillator = 0;
    int page = 0;
    juce::Rectangle<int> hintBounds, infoBounds;

    juce::TextButton closeButton { "CLOSE" }, useSynthButton { "USE SYNTH" }, limitNotesButton { "LIMIT NOTES" },
                     fullRangeButton { "FULL RANGE" };
    juce::TextButton pageButtons[numPages];
    juce::TextButton oscillatorButtons[4];
    OrvelChoice sectionChoice, starterChoice, shapeChoice, wavetableChoice, filterModeChoice;
    OrvelSynthWave wave;
    OrvelFilterCurve curve;
    std::vector<std::unique_ptr<Dial>> dials;
    std::unique_ptr<juce::ComboBoxParameterAttachment> shapeAttachment, wavetableAttachment, filterModeAttachment;

private:
    juce::Colour accent() const override { return sectionColour (section); }
    void layoutContent (juce::Rectangle<int> content) override;
    void paintContent (juce::Graphics&) override;
    void closing() override;

    void selectSection (int id);
    void loadStarter();
    void toggleSynth();
    void toggleNoteLimits();
    void fullRange();
    bool designerSection() const { return section >= 0 && section < 6; }
    float value (const char* id) const;
    void setWithGesture (const char* id, float plainValue);
    void layOutDials (juce::Rectangle<int> block, int columns, int cx, int cw);
    void attach (std::unique_ptr<juce::ComboBoxParameterAttachment>&, juce::ComboBox&, const char* id);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvelSoundDesignerPanel)
};
