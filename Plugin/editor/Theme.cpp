#include "editor/Theme.h"

#include <cmath>

// Named colours first, then the arrays copied from them: one translation unit keeps that order.
const juce::Colour Theme::bg         { 0xff10141c };
const juce::Colour Theme::panel      { 0xff202936 };
const juce::Colour Theme::raised     { 0xff303d4e };
const juce::Colour Theme::line       { 0xff62758b };
const juce::Colour Theme::text       { 0xfff0f3f8 };
const juce::Colour Theme::muted      { 0xffbdc6d4 };
const juce::Colour Theme::mint       { 0xff73c9bf };
const juce::Colour Theme::coral      { 0xffe3979d };
const juce::Colour Theme::blue       { 0xff94b4df };
const juce::Colour Theme::bass       { 0xffd9bd82 };
const juce::Colour Theme::drums      { 0xffe0a578 };
const juce::Colour Theme::atmosphere { 0xffa6c58f };
const juce::Colour Theme::layerB     { 0xff80bbd3 };
const juce::Colour Theme::input      { 0xffb7c2d4 };
const juce::Colour Theme::fx         { 0xffbba9d8 };
const juce::Colour Theme::tape       { 0xffc6a58b };
const juce::Colour Theme::mod        { 0xffcf9ec6 };
const juce::Colour Theme::evolve     { 0xffbacb88 };
const juce::Colour Theme::phrase     { 0xffaeb6df };
const juce::Colour Theme::library    { 0xffd7c398 };
const juce::Colour Theme::mixer      { 0xff89bdd3 };
const juce::Colour Theme::delay      { 0xff8eabdc };
const juce::Colour Theme::reverb     { 0xff80c1b6 };
const juce::Colour Theme::shimmer    { 0xffc8a8da };
const juce::Colour Theme::alert      { 0xffff8592 };

const std::array<juce::Colour, 11> Theme::pageColours { mint, coral, fx, tape, library, atmosphere, mixer, mod, phrase, drums, evolve };
const std::array<juce::Colour, 3> Theme::soundColours { mint, layerB, fx };
const std::array<juce::Colour, 4> Theme::asterismColours { coral, drums, mod, phrase };
const std::array<juce::Colour, 4> Theme::drumVoices { drums, bass, coral, mod };
const std::array<juce::Colour, 3> Theme::sendColours { delay, shimmer, reverb };
const std::array<juce::Colour, 3> Theme::lfoColours { mod, phrase, layerB };
const std::array<juce::Colour, 8> Theme::presetColours { mint, layerB, drums, atmosphere, evolve, coral, fx, blue };
const std::array<juce::Colour, 7> Theme::sourceColours { mint, blue, atmosphere, fx, drums, tape, evolve };
const std::array<juce::Colour, 8> Theme::channelColours { mint, coral, blue, atmosphere, input, fx, bass, drums };

const juce::String& Theme::fontFamily()
{
    // Without any of these the framework's default sans serif still draws the text.
    static const juce::String family = []
    {
        const auto installed = juce::Font::findAllTypefaceNames();
        for (auto* name : { "Helvetica Neue", "Liberation Sans" })
            if (installed.contains (name))
                return juce::String (name);
        return juce::Font::getDefaultSansSerifFontName();
    }();
    return family;
}

juce::Font Theme::font (float size, bool bold)
{
    return { fontFamily(), size, bold ? juce::Font::bold : juce::Font::plain };
}

void Theme::buttonAccent (juce::TextButton& button, juce::Colour accent, bool primary)
{
    button.setColour (juce::TextButton::buttonColourId, accent);
    button.setColour (juce::TextButton::textColourOffId, text);
    button.setColour (juce::TextButton::textColourOnId, text);
    button.getProperties().set ("primaryAccent", primary);
}

void Theme::card (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour accent)
{
    const auto r = area.toFloat().reduced (0.5f);
    const bool plain = accent.isTransparent();
    constexpr float corner = 12.0f;

    g.setColour (plain ? panel : panel.interpolatedWith (accent, 0.11f));
    fillRounded (g, r, corner);
    g.setColour (plain ? line : line.interpolatedWith (accent, 0.6f));
    outlineRounded (g, r, corner, 1.35f);

    if (plain)
        return;
    // The bar keeps 16 px from both ends, clear of the rounded corners: a card under 96 px wide
    // gets a shorter bar, an empty one none.
    const float barWidth = juce::jlimit (0.0f, 64.0f, r.getWidth() - 32.0f);
    const float barHeight = juce::jmin (3.0f, r.getHeight());
    if (barWidth <= 0.0f || barHeight <= 0.0f)
        return;
    g.setColour (accent.withAlpha (0.95f));
    g.fillRoundedRectangle ({ r.getX() + 16.0f, r.getY(), barWidth, barHeight }, 1.5f);
}

namespace
{
// The corners of a rounded rectangle as the framework's Path::addRoundedRectangle curves them, and
// the whole-pixel rows and columns where the straight parts begin: `top`/`bottom` bound the
// straight sides, `left`/`right` the straight top and bottom edges.
struct RoundedSeams
{
    float x, y, x2, y2, cx, cy, cx45, cy45;
    float top, bottom, left, right;

    RoundedSeams (juce::Rectangle<float> r, float corner)
        : x (r.getX()), y (r.getY()), x2 (r.getRight()), y2 (r.getBottom()),
          cx (juce::jmin (corner, r.getWidth() * 0.5f)), cy (juce::jmin (corner, r.getHeight() * 0.5f)),
          cx45 (cx * 0.45f), cy45 (cy * 0.45f),
          top (std::ceil (y + cy)), bottom (std::floor (y2 - cy)), left (std::ceil (x + cx)), right (std::floor (x2 - cx))
    {
    }

    bool hasStraightParts() const { return top < bottom && left < right; }

    // Top corners and edge down to `top` (or the bottom ones up to `bottom`), as one closed shape.
    juce::Path cap (bool upper) const
    {
        juce::Path p;
        if (upper)
        {
            p.startNewSubPath (x, top);
            p.lineTo (x, y + cy);
            p.cubicTo (x, y + cy45, x + cx45, y, x + cx, y);
            p.lineTo (x2 - cx, y);
            p.cubicTo (x2 - cx45, y, x2, y + cy45, x2, y + cy);
            p.lineTo (x2, top);
        }
        else
        {
            p.startNewSubPath (x2, bottom);
            p.lineTo (x2, y2 - cy);
            p.cubicTo (x2, y2 - cy45, x2 - cx45, y2, x2 - cx, y2);
            p.lineTo (x + cx, y2);
            p.cubicTo (x + cx45, y2, x, y2 - cy45, x, y2 - cy);
            p.lineTo (x, bottom);
        }
        p.closeSubPath();
        return p;
    }

    // The two corner arcs of one side as open lines running to the seams, in the direction the
    // framework's outline runs, so their stroke is the same stretch of the whole outline's stroke.
    // Butt ends at whole pixels meet the straight pieces without a shared pixel. A line of no
    // length is left out: the stroker would give it an end of its own.
    juce::Path arcs (bool upper) const
    {
        juce::Path p;
        const auto arc = [&p] (juce::Point<float> from, juce::Point<float> start, juce::Point<float> c1,
                               juce::Point<float> c2, juce::Point<float> end, juce::Point<float> to)
        {
            p.startNewSubPath (from);
            if (from != start)
                p.lineTo (start);
            p.cubicTo (c1, c2, end);
            if (to != end)
                p.lineTo (to);
        };
        if (upper)
        {
            arc ({ x, top }, { x, y + cy }, { x, y + cy45 }, { x + cx45, y }, { x + cx, y }, { left, y });
            arc ({ right, y }, { x2 - cx, y }, { x2 - cx45, y }, { x2, y + cy45 }, { x2, y + cy }, { x2, top });
        }
        else
        {
            arc ({ x2, bottom }, { x2, y2 - cy }, { x2, y2 - cy45 }, { x2 - cx45, y2 }, { x2 - cx, y2 }, { right, y2 });
            arc ({ left, y2 }, { x + cx, y2 }, { x + cx45, y2 }, { x, y2 - cy45 }, { x, y2 - cy }, { x, bottom });
        }
        return p;
    }
};

bool pixelAligned (juce::Graphics& g)
{
    return g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f;
}
}

void Theme::fillRounded (juce::Graphics& g, juce::Rectangle<float> area, float corner)
{
    const RoundedSeams s (area, corner);
    if (! pixelAligned (g) || ! s.hasStraightParts() || corner <= 0.0f)
    {
        g.fillRoundedRectangle (area, corner);
        return;
    }
    g.fillPath (s.cap (true));
    g.fillRect (juce::Rectangle<float> (s.x, s.top, area.getWidth(), s.bottom - s.top));
    g.fillPath (s.cap (false));
}

void Theme::outlineRounded (juce::Graphics& g, juce::Rectangle<float> area, float corner, float thickness)
{
    const float half = thickness * 0.5f;
    const RoundedSeams s (area, corner);
    if (! pixelAligned (g) || ! s.hasStraightParts() || corner <= 0.0f || thickness <= 0.0f)
    {
        g.drawRoundedRectangle (area, corner, thickness);
        return;
    }
    const juce::PathStrokeType stroke (thickness);
    g.strokePath (s.arcs (true), stroke);
    g.strokePath (s.arcs (false), stroke);
    const float across = s.bottom - s.top, along = s.right - s.left;
    g.fillRect (juce::Rectangle<float> (s.x - half, s.top, thickness, across));
    g.fillRect (juce::Rectangle<float> (s.x2 - half, s.top, thickness, across));
    g.fillRect (juce::Rectangle<float> (s.left, s.y - half, along, thickness));
    g.fillRect (juce::Rectangle<float> (s.left, s.y2 - half, along, thickness));
}
