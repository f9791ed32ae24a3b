#include "editor/OrvelEditor.h"

#include "core/OrvelProcessor.h"
#include "editor/Theme.h"

OrvelEditor::OrvelEditor (OrvelProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p), surface (p)
{
    surface.setName ("Instrument surface");
    viewport.setViewedComponent (&surface, false);
    addAndMakeVisible (viewport);

    // The application's window supplies its own corner; a host window needs ours.
    const bool insideApplication = p.wrapperType == juce::AudioProcessor::wrapperType_Standalone;
    setResizable (true, ! insideApplication);
    setResizeLimits (760, 600, 2400, 1700);
    setSize (1260, 800);
    setWantsKeyboardFocus (true);
    refresh();
    startTimerHz (15);
}

OrvelEditor::~OrvelEditor()
{
    viewport.setViewedComponent (nullptr, false);
}

void OrvelEditor::paint (juce::Graphics& g)
{
    g.fillAll (Theme::bg);
    g.setColour (Theme::text);
    g.setFont (Theme::font (16.0f, true));
    g.drawText (processor.getName(), getLocalBounds().removeFromTop (48), juce::Justification::centred);
}

void OrvelEditor::resized()
{
    // Below the title: the ASTERISM page takes the visible width, the others at least 1140 x 524.
    viewport.setBounds (getLocalBounds().withTrimmedTop (48));
    const int width = viewport.getMaximumVisibleWidth(), height = viewport.getMaximumVisibleHeight();
    if (surface.page == OrvelSurface::asterism)
        surface.setSize (width, juce::jmax (height, 400));
    else
        surface.setSize (juce::jmax (width, 1140), juce::jmax (height, 524));
}

void OrvelEditor::timerCallback() { refresh(); }

void OrvelEditor::refresh() {}
