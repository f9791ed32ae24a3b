// Read-out texts of the EVOLVE, LAYERS and LIBRARY pages.
#include "surface/PageReadouts.h"

#include <cmath>

#include "content/SoundLibrary.h"
#include "core/OrvelProcessor.h"
#include "engine/Music.h"

namespace
{
// The numeric parameter values in these texts are read here. Callers cast the result to int for
// choices, which truncates, so a choice held as 2.0 becomes index 2.
float raw (const OrvelProcessor& processor, const char* id) { return processor.parameterTable.lastingValue (id); }
bool on (const OrvelProcessor& processor, const char* id) { return raw (processor, id) > 0.5f; }

// An id the table does not know gives an empty text, so the line around it is still drawn, just
// with a gap.
juce::String valueText (const OrvelProcessor& processor, const char* id)
{
    auto* parameter = processor.parameterTable.parameter (id);
    return parameter != nullptr ? parameter->getCurrentValueAsText() : juce::String();
}

// The name without octave of a chord tone above the key, as the harmony engine voices it.
juce::String toneName (const OrvelProcessor& processor, int degree, int tone)
{
    // The tone is placed around middle C before naming: a chordTone result of 7 with root 2 gives
    // 69, which prints as "A". The octave is dropped, so only the pitch class matters to the
    // reader.
    const int root = (int) raw (processor, "root"), scale = (int) raw (processor, "scale");
    return PageReadouts::noteName (Music::chordTone (degree, tone, scale) + root + 60, false);
}

// padVoicing indexes this by the voicing number and caps it at 4, so the order, the size and that
// cap must change together.
constexpr const char* voicings[5] { "TRIAD", "SUS2", "SUS4", "7TH SHELL", "9TH SHELL" };
}

const char* const PageReadouts::noSourceMatch = "No sources match. Try a name or a sound like metal, tape, or sub.";

juce::String PageReadouts::noteName (int note, bool withOctave)
{
    return juce::MidiMessage::getMidiNoteName (note, true, withOctave, 4);
}

//==============================================================================
juce::String PageReadouts::evolveStatus (const OrvelProcessor& processor)
{
    // Tested before the transport, so disabled evolution reads OFF even while playing.
    if (! on (processor, "evolveOn"))
        return "OFF / Enable evolution to vary chord tones and voicings.";
    if (on (processor, "playing"))
        return "ACTIVE / Each layer moves on its own musical clock.";
    return "PAUSED / Press Play to hear the harmonic movement.";
}

// The divisor for nextChordDegree and the "OF n" in keyAndStep, so it must not be zero. The custom
// phrase length is therefore raised to at least 1.
int PageReadouts::phraseSteps (const OrvelProcessor& processor)
{
    if (on (processor, "customPhrase"))
        return juce::jmax (1, (int) raw (processor, "phraseLength"));
    const int progression = (int) raw (processor, "progression");
    // Progressions 6, 9 and 11 run through eight chords and the others through four. The numbers
    // are row indices of Music::journeys, so reordering that table means changing them here.
    return progression == 6 || progression == 9 || progression == 11 ? 8 : 4;
}

int PageReadouts::nextChordDegree (const OrvelProcessor& processor)
{
    const int steps = phraseSteps (processor);
    // The second modulo keeps the index in 0..steps-1 even for a negative step. With four steps,
    // chordStep 3 gives 4 % 4 = 0, and chordStep -3 gives -2, then 2.
    const int next = ((processor.chordStep.load() + 1) % steps + steps) % steps;
    if (on (processor, "customPhrase"))
        return (int) raw (processor, OrvelProcessor::indexedId ("phrase", next, 0));
    // Both indices are bounded before the table is read: the journey to 0..11 and the step to
    // 0..7. The step bound still holds if customPhrase is switched off after phraseSteps has read
    // it.
    const int journey = juce::jlimit (0, 11, (int) raw (processor, "progression"));
    return Music::journeys[journey][next % 8];
}

juce::String PageReadouts::keyAndStep (const OrvelProcessor& processor)
{
    return valueText (processor, "root") + " " + valueText (processor, "scale") + "   /   STEP "
         + juce::String (processor.chordStep.load() + 1) + " OF " + juce::String (phraseSteps (processor));
}

juce::String PageReadouts::chordTones (const OrvelProcessor& processor)
{
    // Loaded once, so the three tones belong to one chord even if the degree changes while the
    // text is built.
    const int degree = processor.chordDegree.load();
    return "CHORD TONES  " + toneName (processor, degree, 0) + "  " + toneName (processor, degree, 1) + "  "
         + toneName (processor, degree, 2) + "     NEXT ROOT  " + toneName (processor, nextChordDegree (processor), 0);
}

juce::String PageReadouts::grainTarget (int note)
{
    return note < 0 ? juce::String ("--") : noteName (note, true);
}

juce::String PageReadouts::padVoicing (int voicing)
{
    // Voicings above 4 show the last name instead of reading past the table.
    return voicing < 0 ? "--" : voicings[juce::jmin (voicing, 4)];
}

//==============================================================================
juce::String PageReadouts::countdown (double beat, int clockIndex, bool halfOffset)
{
    // A power of two: index 0 is 1 beat, 3 is 8 beats, 6 is 64 beats.
    const double clock = std::ldexp (1.0, clockIndex);
    // The position counted in clocks. Half an offset moves the grid lines later by half a clock.
    const double q = beat / clock - (halfOffset ? 0.5 : 0.0);
    // Distance to the next whole q, turned back into beats. At beat 5 with a 4-beat clock q is
    // 1.25, leaving 0.75 * 4 = 3.0; with the half offset q is 0.75, leaving 1.0. Exactly on a line
    // the full clock is shown, not 0. A negative q counts towards q = 1.
    const double left = (std::floor (juce::jmax (q, 0.0)) + 1.0 - q) * clock;
    return juce::String (left, 1) + " beats to next grid";
}

juce::String PageReadouts::layerStatus (const OrvelProcessor& processor, int layer)
{
    const bool evolving = on (processor, "evolveOn");
    // The grains' own clock, and also the pad's when its rate is LINKED.
    const int grainsClock = juce::jlimit (0, 6, (int) raw (processor, "evolveRate"));
    bool enabled = false;
    int clock = grainsClock;
    bool halfOffset = false;
    if (layer == 0)
    {
        enabled = evolving && raw (processor, "evolveGrains") > 0.0f;
    }
    else if (layer == 1)
    {
        // An amount of zero counts as off, as it does for the grains.
        enabled = evolving && raw (processor, "evolvePad") > 0.0f;
        const int padRate = (int) raw (processor, "evolvePadRate");
        clock = padRate == 0 ? grainsClock : juce::jlimit (0, 6, padRate - 1);  // 0 is LINKED
        halfOffset = on (processor, "evolveAnswer");
    }
    else
    {
        const int bassRate = (int) raw (processor, "evolveBassRate");  // 0 is OFF
        // The bass also needs bassMode 0. At rate 0 the clock below becomes -1, but enabled is
        // then false, so countdown never sees it.
        enabled = evolving && bassRate > 0 && (int) raw (processor, "bassMode") == 0;
        clock = juce::jmin (bassRate - 1, 6);
    }
    // Off outranks paused: a stopped transport is mentioned only for a layer that would otherwise
    // move.
    if (! enabled)
        return "off";
    if (! on (processor, "playing"))
        return "paused";
    return countdown (processor.beatPosition.load(), clock, halfOffset);
}

juce::String PageReadouts::clockLine (const OrvelProcessor& processor, int row)
{
    switch (row)
    {
        case 0: return "GRAINS   " + layerStatus (processor, 0) + "   /   " + valueText (processor, "evolveGrainWalls");
        case 1: return "PAD         " + layerStatus (processor, 1) + "   /   " + valueText (processor, "evolvePadWalls");
        case 2: return "BASS       " + layerStatus (processor, 2) + "   /   " + valueText (processor, "evolveBassWalls");
        case 3: return "ATMOS A  " + valueText (processor, "evolveTextureRateA") + "     ATMOS B  "
                     + valueText (processor, "evolveTextureRateB");
        case 4: return "THEME  " + valueText (processor, "themeRepeats") + "   /   PAD ANSWER "
                     + (on (processor, "evolveAnswer") ? "half-clock offset" : "on the grid");
        default: break;
    }
    // The clamp bounds the shift below: cycles 0 to 3 read as 2, 4, 8 and 16 movements. Any row
    // outside 0..4 ends up here.
    const int cycle = juce::jlimit (0, 3, (int) raw (processor, "harmonyCycle"));
    return "TRANSITIONS  " + juce::String (processor.transitionsWaiting.load()) + " waiting / Resolution every "
         + juce::String (2 << cycle) + " movements per layer";
}

juce::String PageReadouts::followLine (const OrvelProcessor& processor, int layer)
{
    // One clamp covers the name, root and follow id arrays, which share this index. The root is
    // the layer's own degree, which may differ from the shared chordDegree.
    layer = juce::jlimit (0, 6, layer);
    return juce::String (OrvelProcessor::harmonyLayerNames[layer]) + "   "
         + toneName (processor, processor.layerRoots[layer].load(), 0) + "   /   "
         + valueText (processor, OrvelProcessor::harmonyFollowIds[layer]);
}

const char* PageReadouts::evolveHint (int view)
{
    if (view == 1)
        return "Tension colours movement; Resolution returns it to root + triad.";
    if (view == 2)
        return "Own Clock: layer grid / Tonic: key root / Hold: current chord";
    return "Walls steer the next clocked movement.";
}

//==============================================================================
PageReadouts::TextureStatus PageReadouts::textureStatus (const OrvelProcessor& processor, int atmosphere)
{
    const bool b = atmosphere == 1;
    const bool pitched = pitchedTexture ((int) raw (processor, b ? "textureTypeB" : "textureType"));
    // Rate 0 is the steady setting, and it decides the status before the note is looked at.
    const bool evolving = (int) raw (processor, b ? "evolveTextureRateB" : "evolveTextureRateA") > 0;
    if (! evolving)
        return { pitched ? "FOLLOWS THE CHORD ROOT" : "FREE-RUNNING TEXTURE", false };
    // Loaded once, so the note tested for being negative is the note that gets named. Unpitched
    // types return before it is used.
    const int note = processor.atmosphereNotes[b ? 1 : 0].load();
    if (! pitched)
        return { "SWELLS ON THE MUSICAL GRID", true };
    if (note < 0)
        return { "CHORD TONES + SWELLS", true };
    return { "CHORD TONE  /  " + noteName (note, true), true };
}

juce::String PageReadouts::sourceHeading()
{
    return "SOURCE LIBRARY / " + juce::String (SoundLibrary::numSources) + " ORIGINAL SOUNDS";
}
