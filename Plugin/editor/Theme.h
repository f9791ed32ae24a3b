// The interface's colours, font and card: the one place every editor and surface class takes them from.
#pragma once

#include <JuceHeader.h>

#include <array>

struct Theme
{
    Theme() = delete;

    // Opaque named colours. They are built during static initialisation of Theme.cpp, so no other
    // static initialiser may read them; everything that runs from main() on can.
    static const juce::Colour bg, panel, raised, line, text, muted;
    static const juce::Colour mint, coral, blue, bass, drums, atmosphere, layerB, input, fx, tape,
                              mod, evolve, phrase, library, mixer, delay, reverb, shimmer, alert;

    // Accents by index; copies of the named colours above, filled after them.
    static const std::array<juce::Colour, 11> pageColours;     // page id 0..10
    static const std::array<juce::Colour, 3> soundColours;     // SOUND sub-page
    static const std::array<juce::Colour, 4> asterismColours;  // ASTERISM sub-page
    static const std::array<juce::Colour, 4> drumVoices;       // drum lane
    static const std::array<juce::Colour, 3> sendColours;      // delay, shimmer, space
    static const std::array<juce::Colour, 3> lfoColours;       // LFO 1..3
    static const std::array<juce::Colour, 8> presetColours;    // preset tiles
    static const std::array<juce::Colour, 7> sourceColours;    // source tiles
    static const std::array<juce::Colour, 8> channelColours;   // mixer channel 0..7

    // Every text of the interface. `size` is the framework's font height. The family is
    // "Helvetica Neue" where the system has it, else Liberation Sans (a real bold on Linux),
    // chosen once per process.
    static juce::Font font (float size, bool bold);
    static const juce::String& fontFamily();

    // Tints a text button: button colour = accent, both text colours = text, and the
    // "primaryAccent" property that InstrumentLook reads.
    static void buttonAccent (juce::TextButton&, juce::Colour accent, bool primary);

    // The rounded card (corner 12) every page section, panel and strip sits on; a transparent
    // accent gives a plain panel card without the accent bar.
    static void card (juce::Graphics&, juce::Rectangle<int> area, juce::Colour accent);

    // fillRoundedRectangle and drawRoundedRectangle (same corner curves, same stroke) in the
    // current colour at a fraction of their cost: only the corners go through the path renderer,
    // the straight parts are rectangles split from them at whole pixels, so the picture matches
    // within the renderer's rounding. Scaled contexts and shapes without straight parts take the
    // framework's own path.
    static void fillRounded (juce::Graphics&, juce::Rectangle<float> area, float corner);
    static void outlineRounded (juce::Graphics&, juce::Rectangle<float> area, float corner, float thickness);
};
