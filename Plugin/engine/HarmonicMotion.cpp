#include "engine/HarmonicMotion.h"

#include "engine/Music.h"
#include "engine/Xorshift.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace
{
// Far above the rounding of the clock's division (a day of play has beat ulps below 1e-10).
constexpr double quietMargin = 1e-6;
}

void HarmonicMotion::reset (uint32_t newSeed) noexcept
{
    move = 0;
    level = 0;
    intensity = 0.0f;
    lastStep = -1;
    heldNote = -1;
    energy = 0.0f;
    seed = newSeed;
    quietUntil = -1.0;
}

// A tick outside the quiet stretch of the last step: works out the step and, when it moved, its choices.
HarmonicMotion& HarmonicMotion::decide (double beats, int clock, int degree, int root, int scale,
                                        float response, bool offset) noexcept
{
    static constexpr double divisions[7] = { 1, 2, 4, 8, 16, 32, 64 };
    static constexpr int motifs[4][3] = { { 2, 4, 6 }, { 4, 2, 7 }, { 2, 6, 4 }, { 4, 7, 2 } };
    static constexpr float accents[4] = { 0.26f, 0.48f, 0.67f, 0.41f };

    const double division = divisions[std::clamp (clock, 0, 6)];
    const double shift = offset ? 0.5 : 0.0;
    const auto step = (int64_t) std::floor (std::max (0.0, beats / division - shift));

    // Steps are whole multiples of a power of two apart; near their edges, where rounding might
    // decide, ticks take the full path. Step 0 also takes every clock before it.
    quietFrom = step == 0 ? -std::numeric_limits<double>::infinity() : ((double) step + shift) * division + quietMargin;
    quietUntil = ((double) step + 1.0 + shift) * division - quietMargin;
    quietClock = clock;
    quietOffset = offset;
    if (step == lastStep)
        return *this;

    if (step < lastStep)  // the transport went back
    {
        energy = 0.0f;
        heldNote = -1;
    }
    const float drive = energy * response;

    // The draws depend only on step, degree and seed, so a replay repeats every choice.
    uint32_t t = ((uint32_t) (degree + 1) * 0x85EBCA6Bu) ^ seed ^ ((uint32_t) step * 0x9E3779B9u);
    if (t == 0)
        t = 1;

    // Guard the divisors; the callback keeps both inside their ranges anyway.
    const int steps = std::clamp (cycle, 2, 16);
    const int64_t rowLength = 4 * (int64_t) std::max (repeats, 1);
    const bool cycleStart = step % steps == 0;

    if (lastStep < 0 || (cycleStart && (release >= 1.0f || release > Xorshift::uniform (t))))
    {
        move = 0;
        level = 0;
    }
    else
    {
        if (heldNote >= 0 && response > Xorshift::uniform (t))
        {
            static constexpr int candidates[5] = { 0, 2, 4, 6, 7 };
            const int held = heldNote % 12;
            int bestDistance = 13;
            for (int c : candidates)
            {
                int pitchClass = (root + Music::chordStep (degree, c, scale)) % 12;
                if (pitchClass < 0)
                    pitchClass += 12;
                const int d = std::abs (pitchClass - held);
                const int distance = std::min (d, 12 - d);
                if (distance < bestDistance)  // ties keep the earlier candidate
                {
                    bestDistance = distance;
                    move = c;
                }
            }
            level = move == 6 ? 3 : (move == 4 ? 2 : 1);
        }
        else
        {
            const auto row = (int) (((uint64_t) (step / rowLength) + seed) % 4);
            const auto column = (int) (((step + 3) % 4) % 3);
            move = motifs[row][column];
            level = (int) std::floor (Xorshift::uniform (t) * 3.0f) + 1;
        }

        if (tension > 0.0f)
        {
            // Lifts grow likelier towards the end of a cycle.
            const float p = (float) (step % steps) / (float) (steps - 1);
            if ((0.65f * p + 0.35f) * tension > Xorshift::uniform (t))
            {
                move = p > 0.5f ? 8 : 6;
                level = p > 0.5f ? 4 : 3;
            }
        }
    }

    intensity = std::clamp (0.43f * drive + 0.13f * Xorshift::uniform (t) + accents[step % 4], 0.0f, 1.0f);
    lastStep = step;
    energy = 0.0f;
    heldNote = -1;
    return *this;
}
