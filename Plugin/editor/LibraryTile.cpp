/*
 * Draws a library card: face, outline, accent bar, then title and subtitle. The framework calls
 * paintButton, which gathers the button's state into ButtonFlags and hands it to paintFace; that
 * method can also be called directly with another state. Subtitle and accent are public and read
 * at each painting, so a change shows at the next repaint.
 */
#include "editor/LibraryTile.h"

#include "editor/Theme.h"

LibraryTile::LibraryTile (const juce::String& title, const juce::String& subtitleText, juce::Colour accentColour)
    : juce::TextButton (title), subtitle (subtitleText), accent (accentColour)
{
}

void LibraryTile::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    paintFace (g, ButtonFlags::of (*this, highlighted, down));
}

void LibraryTile::paintFace (juce::Graphics& g, const ButtonFlags& state)
{
    const auto r = getLocalBounds().toFloat().reduced (1.0f);
    g.setColour (state.on || state.highlighted || state.down ? Theme::raised : Theme::panel);
    Theme::fillRounded (g, r, 6.0f);
    g.setColour (state.focused ? accent : Theme::line);
    Theme::outlineRounded (g, r, 6.0f, 1.0f);

    if (state.on)
    {
        g.setColour (accent);
        // The bar covers x 4 to 6, clear of the text, which starts at 13.
        g.fillRoundedRectangle ({ r.getX() + 3.0f, r.getY() + 8.0f, 2.0f, juce::jmax (0.0f, r.getHeight() - 16.0f) }, 1.0f);
    }

    const auto area = juce::Rectangle<int> (13, 2, juce::jmax (0, getWidth() - 26), juce::jmax (0, getHeight() - 4));
    auto titleArea = area;
    juce::Rectangle<int> subtitleArea;
    if (subtitle.isNotEmpty())
    {
        // At a height of 44 px title and subtitle get 20 px each; at 45 the odd pixel goes to the
        // subtitle.
        titleArea = area.withHeight ((getHeight() - 4) / 2);
        subtitleArea = area.withTrimmedTop (titleArea.getHeight());
    }

    g.setColour (Theme::text);
    auto title = getButtonText();
    if (title.startsWith (favouriteMark))
    {
        // The interface font has no star glyph, so a favourite's mark is drawn.
        const auto mark = titleArea.removeFromLeft (16).toFloat();
        juce::Path star;
        star.addStar ({ mark.getX() + 6.0f, mark.getCentreY() }, 5, 2.6f, 6.0f);
        g.fillPath (star);
        // Removes two characters, the star and its space; length() counts characters, not UTF-8
        // bytes.
        title = title.substring (favouriteMark.length());
    }
    titleText.draw (g, title, Theme::font (13.0f, true), Theme::text, titleArea, juce::Justification::centredLeft, 1, 0.8f);

    if (subtitle.isNotEmpty())
    {
        subtitleText.draw (g, subtitle, Theme::font (11.0f, false), Theme::muted, subtitleArea, juce::Justification::centredLeft, 1, 0.8f);
    }
}
