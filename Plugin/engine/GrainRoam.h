// Per-sample motion of the grain read position: roam, wander, jump and the 40 ms target.
// Pure functions; the callback owns the roam clock and phase.
#pragma once

#include <algorithm>
#include <cmath>

// The per-sample steps are written here, inline: the callback takes them every sample.
class GrainRoam
{
public:
    // Roam step per sample. `elastic` is 0 while motion is off.
    static double increment (float speed, float roamSpeed, float elastic, double sampleRate) noexcept
    {
        return (double) speed * roamSpeed * (1.0 - 0.95 * elastic) / sampleRate;
    }

    // Advances the clock, and the phase unless the hold pauses it. Both stay double: as floats
    // a per-sample step of about 1e-6 stops registering once they pass a few units.
    // `hold` is 0 while motion is off.
    static void advance (double& roamClock, double& roamPhase, double increment, float hold) noexcept
    {
        roamClock += increment;
        if (! (hold > 0.0f && std::sin (19.1 * roamClock) > 1.0 - hold))
            roamPhase += increment;
    }

    // Roam offset (shape - 0.5) x range for roamMode 0 "FWD", 1 "REV", 2 "BOUNCE".
    static float roam (double roamPhase, int mode, float range) noexcept;

    // Slow sway; `amount` = wander + 0.5 x drift.
    static float wander (double roamClock, float amount) noexcept;

    // A new pseudo-random offset at each step of the jump clock; 0 when jump is 0.
    static float jump (double roamClock, float chaos, float jump) noexcept
    {
        if (jump <= 0.0f)
            return 0.0f;
        return (float) std::sin (std::floor (roamClock * (30.0 + 40.0 * chaos)) * 8.13) * jump * 0.4f;
    }

    // Target read position 0..1; `energy` = (smoothed grain energy - 0.35) x grain evolution.
    static float target (float position, float roam, float wander, float jump, float energy) noexcept
    {
        return std::clamp (std::clamp (position + roam + wander + jump, 0.0f, 1.0f) + 0.2f * energy, 0.0f, 1.0f);
    }

    // Scrub target as a position inside the trimmed region.
    static float scrubPoint (float scrubTarget, float trimStart, float trimEnd) noexcept;
};
