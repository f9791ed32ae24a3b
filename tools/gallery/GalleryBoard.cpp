/*
 * Lays out captioned widgets with a running cursor, and puts buttons into a fixed state for a
 * picture. startRow() moves the cursor below the row before, and place() moves it right while
 * noting the tallest cell. Both only record their texts, which paint() draws later; the widgets
 * paint themselves as children. galleryInState() returns either the button itself or a preview
 * that keeps it hidden and calls a painter.
 */
#include "GalleryBoard.h"

#include "editor/Theme.h"

GalleryBoard::GalleryBoard (const juce::String& t) : title (t) {}

void GalleryBoard::startRow (const juce::String& heading)
{
    // Zero means no cell has been placed since the last heading, so nothing is skipped. The 34
    // covers the caption (4 + 14) and a gap of 16: a row at y 70 with cells 130 high puts the next
    // heading at 234.
    if (rowHeight > 0)
        y += rowHeight + 34;
    x = 16;
    rowHeight = 0;
    texts.push_back ({ heading, { 16, y, 1200, 18 }, true });
    y += 22;
}

void GalleryBoard::place (const juce::String& caption, std::unique_ptr<juce::Component> widget, int width, int height)
{
    widget->setBounds (x, y, width, height);
    addAndMakeVisible (*widget);
    widgets.push_back (std::move (widget));
    texts.push_back ({ caption, { x, y + height + 4, juce::jmax (width, 60), 14 }, false });
    // A widget narrower than 60 still takes 60, leaving its caption room.
    x += juce::jmax (width, 60) + 14;
    rowHeight = juce::jmax (rowHeight, height);
}

void GalleryBoard::paint (juce::Graphics& g)
{
    g.setColour (Theme::text);
    g.setFont (Theme::font (16.0f, true));
    g.drawText (title, 16, 12, getWidth() - 32, 24, juce::Justification::centredLeft, true);
    for (auto& t : texts)
    {
        g.setColour (t.heading ? Theme::text : Theme::muted);
        g.setFont (Theme::font (t.heading ? 12.0f : 11.0f, t.heading));
        g.drawText (t.text, t.area, juce::Justification::centredLeft, true);
    }
}

GalleryStatePreview::GalleryStatePreview (std::unique_ptr<juce::Button> b, ButtonFlags f, Painter p)
    : button (std::move (b)), flags (f), paintFace (std::move (p))
{
    addChildComponent (*button);  // a child, so it finds its look through this preview
}

void GalleryStatePreview::resized() { button->setBounds (getLocalBounds()); }

void GalleryStatePreview::paint (juce::Graphics& g) { paintFace (g, *button, flags); }

std::unique_ptr<juce::Component> galleryInState (std::unique_ptr<juce::Button> button, const ButtonFlags& flags,
                                                 GalleryStatePreview::Painter paintFace)
{
    button->setToggleState (flags.on, juce::dontSendNotification);
    button->setEnabled (flags.enabled);
    // Focus is tested first; a pressed or highlighted state then reaches the painter through the
    // flags.
    if (flags.focused)
        return std::make_unique<GalleryStatePreview> (std::move (button), flags, std::move (paintFace));
    // Down wins when both flags are set.
    button->setState (flags.down ? juce::Button::buttonDown : flags.highlighted ? juce::Button::buttonOver : juce::Button::buttonNormal);
    return button;
}
