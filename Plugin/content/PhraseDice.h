// In-key chord phrases for the harmony engine's custom phrase: a degree sequence from a small
// template, voiced so the voices move as little as possible around the repeating loop.
#pragma once

class PhraseDice
{
public:
    static constexpr int maxSteps = 8;

    struct Phrase
    {
        int chordDegree[maxSteps] {};   // 0 = I .. 6 = VII
        int inversion[maxSteps] {};     // 0 root position, 1 first, 2 second inversion
        int bassRole[maxSteps] {};      // 0 ROOT, 2 PEDAL
        int bassInterval[maxSteps] {};  // per eighth-note slot, 0 BASE .. 6 DOWN OCT
    };

    // Degree templates [table][row][variant][4]: table 0 the common scales, 1 minor
    // pentatonic, 2 lydian.
    static const int progressions[3][3][2][4];

    struct Style
    {
        const char* name;
        int bassSteps[maxSteps];   // 0 REST, 1 NOTE, 2 TIE, 3 ACCENT
        int lfoTarget;             // an item of the LFO target list
        float lfoDepth;
        int cycleBars;
    };
    static constexpr int numStyles = 3;
    static const Style styles[numStyles];

    // A phrase in scale `scaleType` (the "scale" choice) of `length` steps (clamped to 1..8)
    // from template row 0..2, variant 0..1. Pure.
    static Phrase make (int scaleType, int length, int row, int variant);
};
