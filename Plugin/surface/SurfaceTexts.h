// The surface's read-out and button texts, composed from plain values so that the painters and
// the 30 Hz refresh share one wording and each can be checked without a window.
#pragma once

#include <JuceHeader.h>

#include <cstdint>

struct SurfaceTexts
{
    SurfaceTexts() = delete;

    // SOUND: "Input  -6.0 dBFS"; a peak at or below 0.00001 reads "-inf".
    static juce::String inputLevel (float peak);

    // ASTERISM PULSE: "3 HITS / 8 STEPS  -  LIVE BOUNCE GATE" (hits shown at most `steps`).
    static juce::String euclidCaption (int hits, int steps, bool euclideanRhythm);
    // Whether cell `cell` of `steps` carries a hit: `hits` spread evenly, rotated right by `rotation`.
    static bool euclidHit (int cell, int steps, int hits, int rotation);

    // MOD: the card titles "LFO 1".."LFO 6" on the LFO views, "ROUTE 1".."ROUTE 6" on the routes view.
    static juce::String modCardTitle (int modView, int card);

    // "STOP 75s" while a take records (whole seconds, truncated), else "RECORD STEMS".
    static juce::String recordStemsText (bool recording, std::uint64_t frames, double sampleRate);
    // "STOP REC 12s" while the source capture runs, else "RESAMPLE".
    static juce::String resampleText (bool capturing, std::uint64_t position, double sampleRate);
    // A phrase step's queue button: "Queued", "Playing", "Selected" or "Queue 3".
    static juce::String queueText (int step, bool queued, bool current, bool playing);
    // What a finished MIDI learn posts: "Drift mapped to CC 74 on channel 3." (code = cc + 128 x channel index).
    static juce::String midiLearnMessage (const juce::String& targetName, int code);
    // The preset-name button: "USER / NAME", "CUSTOM / SAMPLE" (up to its first " /") or the
    // factory preset's name, in upper case, then " *" when modified and the menu mark.
    static juce::String presetLine (const juce::String& userPresetName, int preset, const juce::String& sampleName,
                                    bool modified);
};
