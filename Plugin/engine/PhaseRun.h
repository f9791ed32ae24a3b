// A phase that moves by one fixed step per sample, p = p + step in single precision, taken
// many samples at once with exactly the bits the single additions give.
//
// Inside one binade [2^e, 2^(e+1)) every float is a multiple of the binade's spacing u, so
// adding a step that stays inside adds the step rounded to a multiple of u: the same increment
// every time, unless the step lies exactly halfway between two multiples (then the rounding
// depends on the phase, and the run falls back to single additions). A run of k such additions
// is p + k x increment, exact in floats. Phases stepping through [0, 1) cross some twenty
// binades per turn, so a stretch of thousands of samples costs a few dozen operations.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

struct PhaseRun
{
    static uint32_t bitsOf (float x) noexcept
    {
        uint32_t bits;
        std::memcpy (&bits, &x, sizeof (bits));
        return bits;
    }

    static float floatOf (uint32_t bits) noexcept
    {
        float x;
        std::memcpy (&x, &bits, sizeof (x));
        return x;
    }

    // How many of at most `limit` additions of `step` to `phase` stay inside the phase's binade
    // (which must lie within (0, 1]) as exact additions of one increment, returned in
    // `increment`. 0 when the next addition leaves the binade, the phase is below 2^-100 or
    // not below 1, or the rounding ties.
    static int run (float phase, float step, int limit, float& increment) noexcept
    {
        // Normal phases from 2^-100 up only, so the spacing is a normal float too.
        if (! (phase >= 7.888609e-31f && phase < 1.0f) || limit <= 0)
            return 0;
        const auto biased = bitsOf (phase) >> 23;  // phase in [low, high), high = 2 low
        const float low = floatOf (biased << 23);
        const float high = 2.0f * low;
        const float spacing = floatOf ((biased - 23) << 23);

        const float next = phase + step;
        if (! (next >= low && next < high))
            return 0;
        increment = next - phase;  // exact: both lie in one binade
        const float rest = step - increment;  // exact: within half a spacing of the step
        if (std::abs (rest) == 0.5f * spacing)
            return 0;

        // In units of the spacing every phase of the binade is an integer below 2^24.
        const auto at = (int64_t) (phase / spacing);
        const auto by = (int64_t) (increment / spacing);
        int64_t steps = limit;
        if (by > 0)
            steps = (((int64_t) 1 << 24) - 1 - at) / by;  // each result at most high - u
        else if (by < 0)
            steps = (at - ((int64_t) 1 << 23) - 1) / -by;  // each result at least low + u
        return (int) (steps < limit ? (steps > 0 ? steps : 0) : limit);
    }

    // The phases after each of `count` additions of `step` to `phase` (out[k] after k + 1 of
    // them), each with the bits the single additions give: inside a run, out[k] is the run's
    // start plus a whole number of increments. Returns the last; `single` as for advance.
    template <typename Single>
    static float steps (float phase, float step, int count, float* out, Single single) noexcept
    {
        int k = 0;
        while (k < count)
        {
            float increment = 0.0f;
            const int steps = run (phase, step, count - k, increment);
            if (steps > 0)
            {
                for (int m = 0; m < steps; ++m)
                    out[k + m] = phase + (float) (m + 1) * increment;
                phase = out[k + steps - 1];
                k += steps;
            }
            else
            {
                phase = single (phase);
                out[k++] = phase;
            }
        }
        return phase;
    }

    // `count` additions of `step` to `phase`; `single` does one addition with whatever wrap
    // the phase has, for the additions a run cannot take. Runs stay inside (0, 1), where no
    // wrap acts.
    template <typename Single>
    static void advance (float& phase, float step, int count, Single single) noexcept
    {
        while (count > 0)
        {
            float increment = 0.0f;
            const int steps = run (phase, step, count, increment);
            if (steps > 0)
            {
                phase += (float) steps * increment;
                count -= steps;
            }
            else
            {
                phase = single (phase);
                --count;
            }
        }
    }
};
