// TextPicture: fitted text drawn back from a picture looks as drawn directly, and follows every
// change of text, font, colour and area.
#include "editor/TextPicture.h"
#include "editor/Theme.h"
#include "PaintProbe.h"

namespace
{
struct TextLine
{
    juce::String text;
    juce::Font font;
    juce::Colour colour;
    juce::Rectangle<int> area;
    juce::Justification justification;
};

juce::Image drawLine (const TextLine& line, TextPicture* picture)
{
    juce::Image image (juce::Image::ARGB, 240, 60, true);
    juce::Graphics g (image);
    g.fillAll (Theme::panel);
    if (picture != nullptr)
        picture->draw (g, line.text, line.font, line.colour, line.area, line.justification, 1, 0.8f);
    else
    {
        g.setFont (line.font);
        g.setColour (line.colour);
        g.drawFittedText (line.text, line.area, line.justification, 1, 0.8f);
    }
    return image;
}

}

// One picture drawn with each line in turn, as a tile's title changes: every line must look as
// drawn directly, never as the one before it.
TEST (TextPicture, LooksAsDrawnDirectlyThroughEveryChange)
{
    const TextLine lines[] {
        { "Night Soundscapes", Theme::font (13.0f, true), Theme::text, { 13, 2, 176, 24 }, juce::Justification::centredLeft },
        { "Night Soundscapes", Theme::font (13.0f, true), Theme::text, { 13, 2, 176, 24 }, juce::Justification::centredLeft },
        { "Harbour Lights", Theme::font (13.0f, true), Theme::text, { 13, 2, 176, 24 }, juce::Justification::centredLeft },
        { "Harbour Lights", Theme::font (11.0f, false), Theme::text, { 13, 2, 176, 24 }, juce::Justification::centredLeft },
        { "Harbour Lights", Theme::font (11.0f, false), Theme::muted, { 13, 2, 176, 24 }, juce::Justification::centredLeft },
        { "Harbour Lights", Theme::font (11.0f, false), Theme::muted, { 40, 30, 176, 24 }, juce::Justification::centredLeft },
        { "Harbour Lights", Theme::font (11.0f, false), Theme::muted, { 40, 30, 176, 24 }, juce::Justification::centredRight },
        { "A title far too long for its tile, squeezed and cut", Theme::font (13.0f, true), Theme::coral, { 4, 4, 120, 20 }, juce::Justification::centred },
        { "", Theme::font (13.0f, true), Theme::text, { 4, 4, 120, 20 }, juce::Justification::centred },
    };
    TextPicture picture;
    for (auto& line : lines)
    {
        SCOPED_TRACE (line.text + " at " + line.area.toString());
        EXPECT_LE (paint_probe::worstDistance (drawLine (line, &picture), drawLine (line, nullptr)), 1);
    }
}
