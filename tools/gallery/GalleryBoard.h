// A review sheet for gallery views: rows of captioned widgets under a title.
#pragma once

#include <JuceHeader.h>

#include <functional>
#include <memory>
#include <vector>

#include "editor/ButtonFlags.h"

class GalleryBoard : public juce::Component
{
public:
    explicit GalleryBoard (const juce::String& title);

    // Starts a new row under a heading; the cells that follow are placed left to right.
    void startRow (const juce::String& heading);
    // Adds a cell of the given size with a caption under it; the board owns the widget.
    template <typename Widget>
    Widget& add (const juce::String& caption, std::unique_ptr<Widget> widget, int width, int height)
    {
        auto& ref = *widget;
        place (caption, std::move (widget), width, height);
        return ref;
    }

    void paint (juce::Graphics&) override;

private:
    void place (const juce::String& caption, std::unique_ptr<juce::Component>, int width, int height);

    struct Text { juce::String text; juce::Rectangle<int> area; bool heading; };
    juce::String title;
    std::vector<std::unique_ptr<juce::Component>> widgets;
    std::vector<Text> texts;
    int x = 16, y = 48, rowHeight = 0;
};

// Shows a button as it looks in a given state, keyboard focus included, which a window-less
// render cannot give a real component. The button stays hidden inside; `paintFace` draws it.
class GalleryStatePreview : public juce::Component
{
public:
    using Painter = std::function<void (juce::Graphics&, juce::Button&, const ButtonFlags&)>;
    GalleryStatePreview (std::unique_ptr<juce::Button>, ButtonFlags, Painter);

    void resized() override;
    void paint (juce::Graphics&) override;

private:
    std::unique_ptr<juce::Button> button;
    ButtonFlags flags;
    Painter paintFace;
};

// The button in the given state: the button itself where a window-less render can show the
// state, else (keyboard focus) a preview that `paintFace` draws.
std::unique_ptr<juce::Component> galleryInState (std::unique_ptr<juce::Button>, const ButtonFlags&,
                                                 GalleryStatePreview::Painter paintFace);

// The painter for buttons that draw themselves through `paintFace (Graphics&, const ButtonFlags&)`.
template <typename ButtonType>
GalleryStatePreview::Painter galleryFacePainter()
{
    return [] (juce::Graphics& g, juce::Button& b, const ButtonFlags& f) { static_cast<ButtonType&> (b).paintFace (g, f); };
}
