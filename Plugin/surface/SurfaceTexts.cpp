// The surface's read-out and button texts.
#include "surface/SurfaceTexts.h"

#include <cmath>

#include "surface/OrvelSurface.h"

juce::String SurfaceTexts::inputLevel (float peak)
{
    // A peak of 0.5 gives -6.0. The threshold corresponds to -100 dB and also keeps zero away from
    // the logarithm.
    const juce::String level = peak > 0.00001f ? juce::String (20.0 * std::log10 ((double) peak), 1) : juce::String ("-inf");
    return "Input  " + level + " dBFS";
}

juce::String SurfaceTexts::euclidCaption (int hits, int steps, bool euclideanRhythm)
{
    return juce::String (juce::jmin (hits, steps)) + " HITS / " + juce::String (steps) + " STEPS  -  "
         + (euclideanRhythm ? "LIVE BOUNCE GATE" : "SELECT EUCLIDEAN ABOVE");
}

bool SurfaceTexts::euclidHit (int cell, int steps, int hits, int rotation)
{
    // Both remainders below divide by steps.
    if (steps <= 0)
        return false;
    const int k = juce::jlimit (0, steps, hits);
    // Adding steps before the second remainder keeps p in range when the rotation exceeds the
    // cell: cell 0 rotated by 1 in 8 steps gives 7, not -1.
    const int p = ((cell - rotation) % steps + steps) % steps;
    // Three hits in 8 steps land on p = 0, 3 and 6, where p * 3 leaves 0, 1 and 2. Zero hits match
    // no cell, and as many hits as steps match them all.
    return (p * k) % steps < k;
}

juce::String SurfaceTexts::modCardTitle (int modView, int card)
{
    // Each LFO view holds three cards, so view 1, card 2 is LFO 6.
    return modView >= 2 ? "ROUTE " + juce::String (card + 1) : "LFO " + juce::String (card + 1 + 3 * modView);
}

juce::String SurfaceTexts::recordStemsText (bool recording, std::uint64_t frames, double sampleRate)
{
    if (! recording)
        return "RECORD STEMS";
    return "STOP " + juce::String ((juce::int64) ((double) frames / sampleRate)) + "s";
}

juce::String SurfaceTexts::resampleText (bool capturing, std::uint64_t position, double sampleRate)
{
    if (! capturing)
        return "RESAMPLE";
    // A float counts frames exactly up to 16777216, which covers a 60-second capture even at 192
    // kHz.
    return "STOP REC " + juce::String ((juce::int64) ((float) position / (float) sampleRate)) + "s";
}

juce::String SurfaceTexts::queueText (int step, bool queued, bool current, bool playing)
{
    // Queued wins over current, so a step that is playing and queued again reads "Queued".
    if (queued)
        return "Queued";
    if (current)
        return playing ? "Playing" : "Selected";
    return "Queue " + juce::String (step + 1);
}

juce::String SurfaceTexts::midiLearnMessage (const juce::String& targetName, int code)
{
    // Code 330 is 2 * 128 + 74, hence CC 74 on channel 3. The caller filters out negative codes.
    return targetName + " mapped to CC " + juce::String (code % 128) + " on channel " + juce::String (code / 128 + 1) + ".";
}

juce::String SurfaceTexts::presetLine (const juce::String& userPresetName, int preset, const juce::String& sampleName,
                                       bool modified)
{
    juce::String line;
    // A user preset name takes precedence over the preset index. A sample name without " /" is
    // shown whole.
    if (userPresetName.isNotEmpty())
        line = "USER / " + userPresetName.toUpperCase();
    else if (preset < 0)
        line = "CUSTOM / " + sampleName.upToFirstOccurrenceOf (" /", false, false).toUpperCase();
    else
        // An index past the factory presets shows preset 18's name.
        line = OrvelSurface::presetName (preset > 104 ? 18 : preset).toUpperCase();
    if (modified)
        line << " *";
    return line + "  " + juce::String (juce::CharPointer_UTF8 ("\xe2\x96\xbe"));
}
