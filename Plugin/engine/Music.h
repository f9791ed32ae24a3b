// Pitch vocabulary: scales, chord tones, the scale quantiser and the note-range fold.
#pragma once

class Music
{
public:
    // Semitone offsets from the key root; row = the "scale" choice. The pentatonic row
    // uses only its first five cells.
    static constexpr int scales[5][7] = {
        { 0, 2, 3, 5, 7, 8, 10 },  // minor
        { 0, 2, 4, 5, 7, 9, 11 },  // major
        { 0, 3, 5, 7, 10, 0, 0 },  // minor pentatonic
        { 0, 2, 3, 5, 7, 9, 10 },  // dorian
        { 0, 2, 4, 6, 7, 9, 11 },  // lydian
    };

    static constexpr int pentatonic = 2;

    // Chord progressions as scale degrees; cells after a row's last step hold 0.
    static constexpr int journeys[12][8] = {
        { 0, 0, 0, 0, 0, 0, 0, 0 },
        { 0, 5, 3, 4, 0, 0, 0, 0 },
        { 0, 5, 2, 6, 0, 0, 0, 0 },
        { 0, 3, 1, 4, 0, 0, 0, 0 },
        { 0, 4, 5, 3, 0, 0, 0, 0 },
        { 0, 6, 5, 4, 0, 0, 0, 0 },
        { 0, 2, 3, 5, 1, 3, 4, 0 },
        { 0, 3, 0, 6, 0, 0, 0, 0 },
        { 0, 1, 3, 4, 0, 0, 0, 0 },
        { 0, 3, 6, 2, 5, 1, 4, 0 },
        { 0, 3, 5, 1, 0, 0, 0, 0 },
        { 0, 5, 6, 2, 3, 1, 4, 5 },
    };

    // Out-of-range scale arguments read the nearest row.
    static int clampScale (int scale) noexcept;

    // 5 for the pentatonic scale, 7 otherwise.
    static int notesInScale (int scale) noexcept;

    // Semitones above the key root of scale degree `degree`; negative degrees reach lower octaves.
    static int scaleNote (int degree, int scale) noexcept;

    // Semitones above the key root of chord tone `tone` (0 root, 1 third, 2 fifth, 3 seventh)
    // of the chord on `degree`.
    static int chordTone (int degree, int tone, int scale) noexcept;

    // Semitones above the key root of scale step `step` above the chord root on `degree`:
    // floor(step / 7) octaves, then even remainders are chord tones, odd ones plain scale notes.
    static int chordStep (int degree, int step, int scale) noexcept;

    // Nearest MIDI note (a whole number) in the scale on `root`; of two equally near notes the lower.
    static float quantize (float note, int root, int scale) noexcept;

    // Octave fold of `note` into the MIDI range [low, high] (either order). Returns false when no
    // octave of the note fits (the voice stays silent); otherwise `semitones` is the smallest
    // octave shift that brings the note into the range (0 when it already fits).
    static bool rangeShift (double note, int low, int high, int& semitones) noexcept;
};
