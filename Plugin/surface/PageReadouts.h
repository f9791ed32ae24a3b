// The live read-out texts of the EVOLVE, LAYERS and LIBRARY pages, composed from the processor's
// parameters and published state. The page painters draw them as they are; composing them here
// keeps each text checkable without pixels.
#pragma once

#include <JuceHeader.h>

class OrvelProcessor;

struct PageReadouts
{
    PageReadouts() = delete;

    // A MIDI note's name with sharps; with the octave, middle C (60) is "C4". Empty out of 0..127.
    static juce::String noteName (int note, bool withOctave);

    // EVOLVE: the status line, "key scale   /   STEP s OF n", the chord's tones with the next
    // chord's root, the grains' target note and the pad's voicing ("--" when negative).
    static juce::String evolveStatus (const OrvelProcessor&);
    static int phraseSteps (const OrvelProcessor&);
    static int nextChordDegree (const OrvelProcessor&);
    static juce::String keyAndStep (const OrvelProcessor&);
    static juce::String chordTones (const OrvelProcessor&);
    static juce::String grainTarget (int note);
    static juce::String padVoicing (int voicing);

    // Beats to the next grid line of a clock of 2^clockIndex beats, shifted by half a clock when
    // `halfOffset`: "1.5 beats to next grid".
    static juce::String countdown (double beat, int clockIndex, bool halfOffset);
    // "off", "paused" or the countdown of layer 0 GRAINS, 1 PAD, 2 BASS.
    static juce::String layerStatus (const OrvelProcessor&, int layer);
    // The CLOCKS and TRANSITIONS board's six lines, top to bottom (0..5).
    static juce::String clockLine (const OrvelProcessor&, int row);
    // The LAYER FOLLOW board's line of harmony layer 0..6: name, current root, follow mode.
    static juce::String followLine (const OrvelProcessor&, int layer);
    // The right card's foot line for the EVOLVE view 0 CLOCKS, 1 TRANSITIONS, 2 LAYER FOLLOW.
    static const char* evolveHint (int view);

    // LAYERS: texture types from "BOWED AIR" (27) on are pitched. The edited atmosphere's status
    // (0 A, 1 B); `evolving` is false while its clock is on "STEADY".
    static bool pitchedTexture (int type) { return type >= 27; }
    struct TextureStatus
    {
        juce::String text;
        bool evolving = false;
    };
    static TextureStatus textureStatus (const OrvelProcessor&, int atmosphere);

    // LIBRARY.
    static juce::String sourceHeading();
    static const char* const noSourceMatch;
};
