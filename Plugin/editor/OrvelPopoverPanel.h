// The frame every pop-over panel of the editor shares: a modal child covering the whole editor,
// a dimmed backdrop with one centred card, closing on Escape, its CLOSE button or a press
// outside the card, and following the editor's size. A closed panel is hidden and detached but
// not deleted: the editor owns it and deletes it when it opens the next panel or goes itself.
#pragma once

#include <JuceHeader.h>

class OrvelPopoverPanel : public juce::Component,
                          private juce::Timer,
                          private juce::ComponentListener
{
public:
    struct Frame
    {
        int cardWidthLimit = 0;   // the card is min(W, this) - 24 wide ...
        int cardHeightLimit = 0;  // ... and min(H, this) - 24 high, centred
        int contentInset = 0;     // content area: the card less this on every side
        int timerHz = 0;          // the panel's own refresh
        float backdropAlpha = 0.45f;
    };

    ~OrvelPopoverPanel() override;

    // Closes once: ends what the panel has under way (an open drag), stops the timer, leaves the
    // modal state with 0, hides and detaches from the editor. Further calls do nothing.
    void close();
    bool isOpen() const { return open; }

    // The card inside a panel of the given size: all zero for an empty panel.
    static juce::Rectangle<int> cardWithin (juce::Rectangle<int> panel, const Frame&);

    // The panel's own refresh, run by its timer while open.
    virtual void tick() = 0;

    // A press outside the card closes; one inside it on no child does nothing.
    void mouseDown (const juce::MouseEvent&) override;
    // Escape closes; every other key is left to others.
    bool keyPressed (const juce::KeyPress&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    const Frame frame;
    juce::Component::SafePointer<juce::Component> host;  // the editor covered
    juce::Rectangle<int> cardBounds;                     // panel coordinates; zero until laid out

protected:
    // Names the panel and takes the editor's look; the panel's own children come after.
    OrvelPopoverPanel (juce::Component& host, const juce::String& name, Frame);

    // The last step of every panel's constructor, once its children exist: becomes the editor's
    // front-most child over its whole area, follows its resizes, goes modal with the keyboard
    // focus and starts the timer.
    void openOverHost();

    virtual juce::Colour accent() const = 0;
    virtual void layoutContent (juce::Rectangle<int> content) = 0;
    virtual void paintContent (juce::Graphics&) {}
    // Runs first on close, before the panel leaves the screen.
    virtual void closing() {}

private:
    void timerCallback() override { tick(); }
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

    bool open = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvelPopoverPanel)
};
