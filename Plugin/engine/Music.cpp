/*
 * Turns scale degrees, chord tones and chord steps into semitones, snaps a pitch to a scale, and
 * finds the octave shift that brings a note into a range. Steps resolve to chord tones or plain
 * scale notes, and both end in the scale table lookup. Nothing here keeps state between calls.
 */
#include "engine/Music.h"

#include <algorithm>
#include <cmath>

namespace
{
// Rounds down where C++ division truncates towards zero: -1 over 7 gives -1, not 0. b must not be
// zero.
int floorDiv (int a, int b) noexcept
{
    const int q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

int positiveMod (int a, int b) noexcept
{
    const int r = a % b;
    return r < 0 ? r + b : r;
}
}

int Music::clampScale (int scale) noexcept
{
    return std::clamp (scale, 0, 4);
}

int Music::notesInScale (int scale) noexcept
{
    return clampScale (scale) == pentatonic ? 5 : 7;
}

int Music::scaleNote (int degree, int scale) noexcept
{
    const int s = clampScale (scale);
    const int n = notesInScale (s);
    // Flooring keeps the table index within 0..n-1 for negative degrees: degree -1 of seven notes
    // is octave -1, index 6.
    const int octave = floorDiv (degree, n);
    return 12 * octave + scales[s][degree - n * octave];
}

int Music::chordTone (int degree, int tone, int scale) noexcept
{
    const int s = clampScale (scale);
    if (s != pentatonic)
        return scaleNote (degree + 2 * tone, s);

    // Stacking pentatonic steps gives the wrong intervals: take the scale note nearest a
    // minor-seventh-chord interval above the chord root instead.
    static constexpr int intervals[3] = { 0, 3, 7 };
    const int root = scaleNote (degree, s);
    const int target = root + (tone >= 0 && tone < 3 ? intervals[tone] : 10);

    int best = root;
    int bestDistance = std::abs (root - target);
    // Five steps reach the root's octave, so the search spans every note of the pentatonic scale.
    for (int k = 1; k < 6; ++k)
    {
        const int candidate = scaleNote (degree + k, s);
        const int distance = std::abs (candidate - target);
        if (distance < bestDistance)  // strictly closer: ties keep the lower degree
        {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

int Music::chordStep (int degree, int step, int scale) noexcept
{
    // Seven steps make an octave; within it even steps take chord tones and odd ones scale notes.
    // Step 9 is octave 1, within 2, so tone 1 plus 12.
    const int octave = floorDiv (step, 7);
    const int within = step - 7 * octave;
    const int note = (within % 2 == 0) ? chordTone (degree, within / 2, scale)
                                       : scaleNote (degree + within, scale);
    return 12 * octave + note;
}

float Music::quantize (float note, int root, int scale) noexcept
{
    const int s = clampScale (scale);
    const int size = notesInScale (s);
    const int nearest = (int) std::round (note);  // halves away from zero

    // Stays the result if no candidate is in the scale.
    float best = (float) nearest;
    float bestDistance = 100.0f;
    for (int c = nearest - 2; c <= nearest + 2; ++c)
    {
        const int pitchClass = positiveMod (c - root, 12);
        bool inScale = false;
        for (int k = 0; k < size; ++k)
            inScale = inScale || scales[s][k] == pitchClass;
        if (! inScale)
            continue;

        const float distance = std::abs (note - (float) c);
        if (distance < bestDistance)  // strictly closer: the lower of two equal notes wins
        {
            best = (float) c;
            bestDistance = distance;
        }
    }
    return best;
}

bool Music::rangeShift (double note, int low, int high, int& semitones) noexcept
{
    const int lo = std::clamp (std::min (low, high), 0, 127);
    const int hi = std::clamp (std::max (low, high), 0, 127);
    // Note 50 in 60..72 gives up 1 and down 1, so +12.
    const double up = std::ceil ((lo - note) / 12.0);
    const double down = std::floor ((hi - note) / 12.0);
    // Also rejects a NaN note; semitones is left untouched on false.
    if (! (up <= down))
        return false;

    // Octaves are bounded so an absurd note cannot overflow the int.
    const double octaves = up > 0 ? up : std::min (down, 0.0);
    semitones = 12 * (int) std::clamp (octaves, -1.0e6, 1.0e6);
    return true;
}
