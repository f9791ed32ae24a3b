#include "editor/Theme.h"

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
    g.fillRoundedRectangle (r, corner);
    g.setColour (plain ? line : line.interpolatedWith (accent, 0.6f));
    g.drawRoundedRectangle (r, corner, 1.35f);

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
