// Per-sample motion of the grain read position: roam, wander, jump and the 40 ms target.
// Pure functions; the callback owns the roam clock and phase.
#pragma once

class GrainRoam
{
public:
    // Roam step per sample. `elastic` is 0 while motion is off.
    static double increment (float speed, float roamSpeed, float elastic, double sampleRate) noexcept;

    // Advances the clock, and the phase unless the hold pauses it. Both stay double: as floats
    // a per-sample step of about 1e-6 stops registering once they pass a few units.
    // `hold` is 0 while motion is off.
    static void advance (double& roamClock, double& roamPhase, double increment, float hold) noexcept;

    // Roam offset (shape - 0.5) x range for roamMode 0 "FWD", 1 "REV", 2 "BOUNCE".
    static float roam (double roamPhase, int mode, float range) noexcept;

    // Slow sway; `amount` = wander + 0.5 x drift.
    static float wander (double roamClock, float amount) noexcept;

    // A new pseudo-random offset at each step of the jump clock; 0 when jump is 0.
    static float jump (double roamClock, float chaos, float jump) noexcept;

    // Target read position 0..1; `energy` = (smoothed grain energy - 0.35) x grain evolution.
    static float target (float position, float roam, float wander, float jump, float energy) noexcept;

    // Scrub target as a position inside the trimmed region.
    static float scrubPoint (float scrubTarget, float trimStart, float trimEnd) noexcept;
};
