// Seeded per-step choice of how far above the chord root a layer moves, and how strongly.
#pragma once

#include <cstdint>

class HarmonicMotion
{
public:
    int move = 0;               // scale steps above the chord root: 0, 2, 4, 6, 7 or 8
    int level = 0;              // strength of the motion 0..4; 0 = at rest
    float intensity = 0.0f;     // 0..1
    int64_t lastStep = -1;      // -1 = no step since the last reset
    int heldNote = -1;          // collision note to follow since the last step; -1 = none
    int repeats = 2;            // a motif row lasts 4 x repeats steps (1, 2 or 4)
    uint32_t seed = 1739;
    float energy = 0.0f;        // largest follow impulse since the last step, 0..1
    float tension = 0.0f;       // weight of the lifted motions (seventh, ninth), 0..1
    float release = 1.0f;       // chance of resting on the root at the start of a cycle
    int cycle = 4;              // steps per cycle, 2..16

    // Back to rest with a new seed; the block parameters (repeats, tension, release, cycle) stay.
    void reset (uint32_t newSeed) noexcept;

    // Called once per sample; does work only when the step index changes. `clock` indexes the
    // step length {1, 2, 4, 8, 16, 32, 64} beats; `offset` moves step boundaries half a step later.
    HarmonicMotion& tick (double beats, int clock, int degree, int root, int scale,
                          float response, bool offset) noexcept
    {
        if (beats >= quietFrom && beats < quietUntil && clock == quietClock && offset == quietOffset)
            return *this;
        return decide (beats, clock, degree, root, scale, response, offset);
    }

    // Narrows [from, until) to the clock positions at which a tick with this clock and offset
    // returns at once; false when the last tick left no such stretch for them.
    bool narrowQuiet (int clock, bool offset, double& from, double& until) const noexcept
    {
        from = quietFrom > from ? quietFrom : from;
        until = quietUntil < until ? quietUntil : until;
        return clock == quietClock && offset == quietOffset;
    }

private:
    HarmonicMotion& decide (double beats, int clock, int degree, int root, int scale, float response, bool offset) noexcept;

    // Clock positions well inside the last step, for the clock and offset that found it: a
    // tick there has nothing to decide.
    double quietFrom = 0.0, quietUntil = -1.0;
    int quietClock = -1;
    bool quietOffset = false;
};
