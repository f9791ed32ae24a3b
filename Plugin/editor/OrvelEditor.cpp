#include "editor/OrvelEditor.h"

#include "core/OrvelProcessor.h"
#include "editor/Theme.h"

OrvelEditor::OrvelEditor (OrvelProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p)
{
    // The application's window supplies its own corner; a host window needs ours.
    const bool insideApplication = p.wrapperType == juce::AudioProcessor::wrapperType_Standalone;
    setResizable (true, ! insideApplication);
    setResizeLimits (760, 600, 2400, 1700);
    setSize (1260, 800);
    setWantsKeyboardFocus (true);
    refresh();
    startTimerHz (15);
}

OrvelEditor::~OrvelEditor() = default;

void OrvelEditor::paint (juce::Graphics& g)
{
    g.fillAll (Theme::bg);
    g.setColour (Theme::text);
    g.setFont (Theme::font (16.0f, true));
    g.drawText (processor.getName(), getLocalBounds().removeFromTop (48), juce::Justification::centred);
}

void OrvelEditor::resized() {}

void OrvelEditor::timerCallback() { refresh(); }

void OrvelEditor::refresh() {}
