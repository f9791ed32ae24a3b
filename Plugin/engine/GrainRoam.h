// Per-sample motion of the grain read position: roam, wander, jump and the 40 ms target.
// Pure functions; the callback owns the roam clock and phase.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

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
    static float roam (double roamPhase, int mode, float range) noexcept
    {
        const double g = roamPhase - floorOf (roamPhase);
        const double shape = mode == 0 ? g : (mode == 1 ? 1.0 - g : 1.0 - std::abs (2.0 * g - 1.0));
        return (float) (shape - 0.5) * range;
    }

    // Slow sway; `amount` = wander + 0.5 x drift.
    static float wander (double roamClock, float amount) noexcept
    {
        return sineAsFloat (7.31 * roamClock) * amount * 0.15f;
    }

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
        return target (position + roam + wander, jump, energy);
    }
    // The same from `moved` = position + roam + wander.
    static float target (float moved, float jump, float energy) noexcept
    {
        return std::clamp (std::clamp (moved + jump, 0.0f, 1.0f) + 0.2f * energy, 0.0f, 1.0f);
    }

    // (position + roam) + wander for `count` samples at once, each at its own clock and phase,
    // with the bits of roam and wander one sample at a time (`amount` as wander takes it).
    static void motionAhead (const double* clocks, const double* phases, int count, int mode, float range,
                             float amount, float position, float* out) noexcept;

    // Scrub target as a position inside the trimmed region.
    static float scrubPoint (float scrubTarget, float trimStart, float trimEnd) noexcept;

private:
    // std::floor without the library call. Below 2^52 in magnitude a double's truncation fits
    // an integer and is exact; from there on it has no fraction. Only a -0 comes out as +0, and
    // the roam's wrap gives the same shape for either.
    static double floorOf (double x) noexcept
    {
        if (! (std::abs (x) < 4503599627370496.0))
            return std::floor (x);
        const auto truncated = (double) (int64_t) x;
        return truncated > x ? truncated - 1.0 : truncated;
    }

    // sin x as a float, as (float) std::sin (x) rounds it, without the library's sine where that
    // can be vouched for. Cody-Waite reduction by pi/2 in three parts (k below 2^20 keeps each
    // k x part exact) and the classic minimax polynomials on [-pi/4, pi/4] land within a few
    // units in the last place of the double, and the library within one: together within 16. A
    // double rounds to a float by the 29 bits below the float's last place; unless those lie
    // within 128 units of their midpoint, every double within 16 units of ours rounds to the same
    // float, the library's too. Near the midpoint the library decides.
    static float sineAsFloat (double x) noexcept
    {
        if (! (std::abs (x) < 1048576.0))
            return (float) std::sin (x);
        // x / (pi / 2) to the nearest whole number: adding 1.5 x 2^52 leaves no fraction to keep.
        const double kd = (x * 0.63661977236758134308 + 6755399441055744.0) - 6755399441055744.0;
        const auto k = (int64_t) kd;
        const double r = ((x - kd * 1.57079632673412561417e+00) - kd * 6.07710050630396597660e-11) - kd * 2.02226624871116645580e-21;
        const double z = r * r;
        double m;
        if ((k & 1) == 0)
            m = r + r * z * (-1.66666666666666324348e-01 + z * (8.33333333332248946124e-03 + z * (-1.98412698298579493134e-04
                     + z * (2.75573137070700676789e-06 + z * (-2.50507602534068634195e-08 + z * 1.58969099521155010221e-10)))));
        else
            m = (1.0 - 0.5 * z) + z * z * (4.16666666666666019037e-02 + z * (-1.38888888888741095749e-03 + z * (2.48015872894767294178e-05
                     + z * (-2.75573143513906633035e-07 + z * (2.08757232129817482790e-09 + z * -1.13596475577881948265e-11)))));
        if ((k & 2) != 0)
            m = -m;
        uint64_t bits;
        std::memcpy (&bits, &m, sizeof (bits));
        const uint64_t belowFloat = bits & 0x1fffffffu;
        if (std::abs (m) > 9.765625e-4 && belowFloat - (0x10000000u - 128u) >= 256u)
            return (float) m;
        return (float) std::sin (x);
    }
};
