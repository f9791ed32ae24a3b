// Phrase dice: degree shapes, pedal bass and the loop-closing voice-leading search.
#include "content/PhraseDice.h"

#include "engine/Music.h"

#include <algorithm>
#include <array>

// Picks four scale degrees from a template, spreads them over one to eight steps and chooses an
// inversion for each chord so that the repeating loop moves as little as possible. make does this
// in order: degrees first, then bass roles that depend on them, then a search over the voicings.
// The two local helpers supply that search with notes and with the price of moving between two
// chords. The templates hold no 0, so a step left at 0 is the tonic chord.
const int PhraseDice::progressions[3][3][2][4] = {
    { { { 5, 2, 3, 4 }, { 2, 5, 3, 4 } }, { { 3, 5, 2, 3 }, { 5, 3, 4, 3 } }, { { 3, 2, 5, 4 }, { 5, 1, 2, 4 } } },
    { { { 1, 2, 4, 3 }, { 2, 1, 4, 3 } }, { { 3, 4, 1, 2 }, { 4, 3, 1, 2 } }, { { 1, 2, 4, 3 }, { 3, 4, 2, 1 } } },
    { { { 5, 2, 1, 4 }, { 2, 5, 1, 4 } }, { { 4, 5, 2, 4 }, { 5, 4, 1, 4 } }, { { 5, 1, 2, 4 }, { 4, 5, 2, 1 } } },
};

const PhraseDice::Style PhraseDice::styles[numStyles] = {
    { "Soft Return", { 3, 2, 2, 0, 1, 2, 0, 0 }, 9, 0.10f, 4 },
    { "Open Bloom", { 1, 2, 2, 2, 2, 0, 0, 0 }, 10, 0.12f, 8 },
    { "Tonic Tide", { 1, 2, 2, 0, 0, 1, 2, 0 }, 11, 0.14f, 8 },
};

namespace
{
// One chord in one inversion: its members (root, third, fifth with their octave) and the same
// three notes in ascending order.
struct Voicing
{
    std::array<int, 3> members, sorted;
};

Voicing voicing (int degree, int inversion, int scale)
{
    Voicing v;
    // Raising the root, then also the third, by an octave gives the inversions. members keeps
    // chord order while sorted keeps pitch order, because transition compares both.
    v.members = { Music::chordTone (degree, 0, scale) + (inversion >= 1 ? 12 : 0),
                  Music::chordTone (degree, 1, scale) + (inversion == 2 ? 12 : 0),
                  Music::chordTone (degree, 2, scale) };
    v.sorted = v.members;
    std::sort (v.sorted.begin(), v.sorted.end());
    return v;
}

// Outer voices and chord members both count; moving the sorted voices counts three times.
int transition (const Voicing& a, const Voicing& b)
{
    // Squares make one large leap dearer than several small steps. Going from notes 0, 4, 7 to 4,
    // 7, 12 costs 3 x (16 + 9 + 25) for the sorted voices plus 144 for the raised root, 294 in
    // all.
    int sorted = 0, members = 0;
    for (int n = 0; n < 3; ++n)
    {
        const int s = b.sorted[(size_t) n] - a.sorted[(size_t) n];
        const int m = b.members[(size_t) n] - a.members[(size_t) n];
        sorted += s * s;
        members += m * m;
    }
    return 3 * sorted + members;
}
}

PhraseDice::Phrase PhraseDice::make (int scaleType, int length, int row, int variant)
{
    const int L = std::clamp (length, 1, maxSteps);
    const int table = scaleType == Music::pentatonic ? 1 : scaleType == 4 ? 2 : 0;
    const int* t = progressions[table][std::clamp (row, 0, 2)][std::clamp (variant, 0, 1)];

    Phrase phrase;
    int* d = phrase.chordDegree;
    switch (L)
    {
        case 1: break;
        case 2: d[1] = t[0]; break;
        // Swapping in t[2] avoids the same chord twice in a row: 3, 5, 2, 3 becomes 0, 2, 3.
        case 3: d[1] = t[0] == t[3] ? t[2] : t[0]; d[2] = t[3]; break;
        case 4: d[1] = t[0]; d[2] = t[2]; d[3] = t[3]; break;
        case 5: d[1] = t[0]; d[2] = t[1]; d[3] = t[2]; d[4] = t[3]; break;
        case 6: d[1] = t[0]; d[2] = t[2]; d[4] = t[1] == t[3] ? t[0] : t[1]; d[5] = t[3]; break;
        case 7: d[1] = t[0]; d[2] = t[2]; d[4] = t[1]; d[5] = t[2]; d[6] = t[3]; break;
        default: d[1] = t[0]; d[2] = t[2]; d[3] = t[3]; d[5] = t[1]; d[6] = t[2]; d[7] = t[3]; break;
    }

    if (row == 0 && variant == 1)
        phrase.bassInterval[4] = 2;   // UP 3RD on the fifth eighth-note slot
    if (row == 2)
    {
        // A pedal under every chord that holds the key's tonic.
        const int n = Music::notesInScale (scaleType);
        // The three tests ask whether root, third or fifth is the tonic. With seven notes, degree
        // 5 passes because 5 + 2 = 7.
        for (int i = 0; i < L; ++i)
            if (d[i] != 0 && (d[i] % n == 0 || (d[i] + 2) % n == 0 || (d[i] + 4) % n == 0))
                phrase.bassRole[i] = 2;
    }

    Voicing voicings[maxSteps][3];
    for (int i = 0; i < L; ++i)
        for (int k = 0; k < 3; ++k)
            voicings[i][k] = voicing (d[i], k, scaleType);

    // Cheapest loop per starting inversion: each inversion costs 1, starting in one 6 per step.
    constexpr int unreachable = 100000;
    int best = unreachable;
    // Fixing the starting inversion lets the last step be priced against the first.
    for (int f = 0; f < 3; ++f)
    {
        int cost[3];
        int back[maxSteps][3] {};
        for (int k = 0; k < 3; ++k)
            cost[k] = k == f ? 6 * f : unreachable;

        for (int j = 1; j < L; ++j)
        {
            int next[3];
            for (int k = 0; k < 3; ++k)
            {
                next[k] = -1;
                for (int i = 0; i < 3; ++i)
                {
                    const int c = cost[i] + k + transition (voicings[j - 1][i], voicings[j][k]);
                    // Strict comparison keeps the lower previous inversion on a tie.
                    if (next[k] < 0 || c < next[k])
                    {
                        next[k] = c;
                        back[j][k] = i;
                    }
                }
            }
            std::copy (next, next + 3, cost);
        }

        for (int i = 0; i < 3; ++i)
        {
            // Paths from a barred start total at least 100000, so they never beat best.
            const int total = cost[i] + transition (voicings[L - 1][i], voicings[0][f]);
            if (total < best)
            {
                best = total;
                phrase.inversion[L - 1] = i;
                for (int j = L - 1; j > 0; --j)
                    phrase.inversion[j - 1] = back[j][phrase.inversion[j]];
            }
        }
    }
    return phrase;
}
