/*
 * Runs the life of a modal panel laid over a host component. A derived constructor builds its
 * children and calls openOverHost(), which attaches, sizes, goes modal and starts the timer;
 * close() undoes this in turn. Sizing computes the card and passes its inset area to
 * layoutContent(), and painting draws backdrop and card before paintContent().
 */
#include "editor/OrvelPopoverPanel.h"

#include "editor/Theme.h"

OrvelPopoverPanel::OrvelPopoverPanel (juce::Component& hostComponent, const juce::String& name, Frame f)
    : frame (f), host (&hostComponent)
{
    setName (name);
    setLookAndFeel (&hostComponent.getLookAndFeel());
    setWantsKeyboardFocus (true);
}

OrvelPopoverPanel::~OrvelPopoverPanel()
{
    stopTimer();
    if (auto* editor = host.getComponent())
        editor->removeComponentListener (this);
    if (isCurrentlyModal (false))
        exitModalState (0);
    setLookAndFeel (nullptr);
}

void OrvelPopoverPanel::openOverHost()
{
    auto* editor = host.getComponent();
    if (editor == nullptr)
        return;
    editor->addAndMakeVisible (this);
    toFront (false);
    editor->addComponentListener (this);
    open = true;
    // This runs resized() and so layoutContent(), which is why the derived panel's children must
    // already exist.
    setBounds (editor->getLocalBounds());
    enterModalState (true, nullptr, false);
    startTimerHz (frame.timerHz);
}

void OrvelPopoverPanel::close()
{
    if (! open)
        return;
    // Cleared before closing() runs, so a nested close() returns at once.
    open = false;
    closing();
    stopTimer();
    if (isCurrentlyModal (false))
        exitModalState (0);
    setVisible (false);
    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);
}

juce::Rectangle<int> OrvelPopoverPanel::cardWithin (juce::Rectangle<int> panel, const Frame& f)
{
    // A 1000 px wide panel with a limit of 784 gives a 760 px card; panels of 24 px or less give
    // 0.
    const int width = juce::jmax (0, juce::jmin (panel.getWidth(), f.cardWidthLimit) - 24);
    const int height = juce::jmax (0, juce::jmin (panel.getHeight(), f.cardHeightLimit) - 24);
    return { (panel.getWidth() - width) / 2, (panel.getHeight() - height) / 2, width, height };
}

void OrvelPopoverPanel::mouseDown (const juce::MouseEvent& event)
{
    if (! cardBounds.contains (event.getEventRelativeTo (this).getPosition()))
        close();
}

bool OrvelPopoverPanel::keyPressed (const juce::KeyPress& key)
{
    if (key != juce::KeyPress::escapeKey)
        return false;
    close();
    return true;
}

void OrvelPopoverPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha (frame.backdropAlpha));
    Theme::card (g, cardBounds, accent());
    paintContent (g);
}

void OrvelPopoverPanel::resized()
{
    cardBounds = cardWithin (getLocalBounds(), frame);
    const int inset = frame.contentInset;
    layoutContent ({ cardBounds.getX() + inset, cardBounds.getY() + inset, juce::jmax (0, cardBounds.getWidth() - 2 * inset),
                     juce::jmax (0, cardBounds.getHeight() - 2 * inset) });
}

void OrvelPopoverPanel::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    // Bounds are in the host's own coordinates, so a mere move changes nothing here.
    if (! wasResized || &component != host.getComponent())
        return;
    setBounds (component.getLocalBounds());
}
