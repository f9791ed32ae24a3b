// The designer's band-limited wavetables: built once from harmonic spectra, read with a level
// chosen by the oscillator's increment so that nothing sounds above 0.45 of the sample rate.
#include "engine/SynthDesigner.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// Also sizes the coefficient arrays, which are indexed directly by harmonic number, so slot 0
// stays unused.
constexpr int maxHarmonic = 64;

// Amplitude of harmonic m in frame morph D of the analytic banks (0..5 and 7).
float harmonicAmplitude (int bank, int m, float D)
{
    const float fm = (float) m;
    switch (bank)
    {
        // The exponent falls from 1.85 at D = 0 to 1.05 at D = 1, and D also scales the overtones:
        // frame 0 is a bare fundamental, while at D = 1 harmonic 2 has about 0.48.
        case 0: return m == 1 ? 1.0f : D / std::pow (fm, 1.05f + 0.8f * (1.0f - D));
        case 1:
        {
            // Duty cycle from 0.05 to 0.95. The voice's pulse shape inverts this mapping, (width -
            // 0.05) / 0.9, so the two must change together.
            const float w = 0.05f + 0.9f * D;
            return std::sin (3.1415927f * fm * w) / fm;
        }
        case 2:
            if (m == 1)
                return 1.0f;
            return (m % 2 == 1 ? 0.85f : 0.38f * D) / std::pow (fm, 1.25f);
        case 3:
        {
            if (m == 1)
                return 0.8f;
            const float c = 1.3f + 0.8f * D;
            const float s = std::sin (c * fm);
            return (0.78f * s * s + 0.12f) / std::pow (fm, 0.95f);
        }
        case 4:
        {
            if (m == 1)
                return 0.7f;
            const float c = 3.0f + 12.0f * D;
            // A bell around harmonic c, which moves from 3 to 15 with D; the added 0.12 keeps
            // harmonics far from it audible.
            const float d = (fm - c) / 3.0f;
            return (std::exp (-(d * d)) + 0.12f) / std::pow (fm, 0.95f);
        }
        case 5:
            if (m == 1)
                return 1.0f;
            if (m > 8)
                return 0.0f;
            return (m % 2 == 1 ? 0.44f : 0.28f) * D / fm;
        case 7:
            if (m % 2 == 0)
                return 0.0f;
            // Signs alternate over the odd harmonics (1, -1/9, 1/25). D is ignored, so every frame
            // is alike and any position reads the same wave.
            return (m % 4 == 1 ? 1.0f : -1.0f) / (fm * fm);
        default: return 0.0f;
    }
}

// Sine coefficients of the folded sine (2/pi) asin(sin(gain pi/2 sin x)), gain 1 + 7D, in
// double precision over one table cycle.
void foldedSineAmplitudes (float D, double (&amplitudes)[maxHarmonic + 1])
{
    constexpr int n = SynthDesigner::Tables::size;
    const double twoPi = (double) 6.2831855f, halfPi = (double) 3.1415927f / 2.0;
    const double gain = 1.0 + 7.0 * (double) D;
    std::vector<double> x (n), y (n);
    for (int k = 0; k < n; ++k)
    {
        x[(size_t) k] = twoPi * k / n;
        // asin(sin()) folds the argument back into a quarter turn either side of zero and 2/pi
        // scales that to -1..1. At gain 1 nothing folds and the result is a plain sine.
        y[(size_t) k] = 0.6366197546520227 * std::asin (std::sin (gain * halfPi * std::sin (x[(size_t) k])));
    }
    for (int m = 1; m <= maxHarmonic; ++m)
    {
        double sum = 0.0;
        for (int k = 0; k < n; ++k)
            sum += std::sin (m * x[(size_t) k]) * y[(size_t) k];
        // Projection onto sin(mx): for a pure sine the sum is n/2 at m = 1, giving amplitude 1.
        amplitudes[m] = 2.0 / n * sum;
    }
}
}

SynthDesigner::Tables::Tables()
{
    std::fill (&samples[0][0][0][0], &samples[0][0][0][0] + sizeof (samples) / sizeof (float), 0.0f);

    float accumulator[size + 1];
    for (int bank = 0; bank < numTableBanks; ++bank)
    {
        for (int frame = 0; frame < numFrames; ++frame)
        {
            const float D = (float) frame / 7.0f;
            double folded[maxHarmonic + 1] {};
            if (bank == foldedSineBank)
                foldedSineAmplitudes (D, folded);

            std::fill (std::begin (accumulator), std::end (accumulator), 0.0f);
            // The accumulator keeps growing across levels and is copied whenever m reaches the
            // next entry of partials, so those entries must ascend and stay within maxHarmonic.
            int level = 0;
            for (int m = 1; m <= maxHarmonic; ++m)
            {
                const float a = bank == foldedSineBank ? (float) folded[m] : harmonicAmplitude (bank, m, D);
                if (a != 0.0f)
                {
                    const float step = (float) m * 6.2831855f;
                    for (int k = 0; k < size; ++k)
                    {
                        // One cycle closes at k = 1024, and read() maps phase 1 to size, so this
                        // constant has to agree with size.
                        const float angle = (float) k * step * (1.0f / 1024.0f);
                        accumulator[k] += a * (bank == 1 ? std::cos (angle) : std::sin (angle));
                    }
                }
                // Outside the amplitude test, since a level may end on a harmonic whose amplitude
                // is zero.
                if (level < numLevels && m == partials[level])
                {
                    std::copy (std::begin (accumulator), std::end (accumulator), samples[bank][frame][level]);
                    ++level;
                }
            }

            // One factor for the whole frame keeps the levels' relative loudness; a frame that
            // stays below 1 is scaled, not raised to full level.
            float peak = 1.0f;
            for (const auto& table : samples[bank][frame])
                for (int k = 0; k < size; ++k)
                    peak = std::max (peak, std::abs (table[k]));
            const float scale = 0.95f / peak;
            for (auto& table : samples[bank][frame])
            {
                for (int k = 0; k < size; ++k)
                    table[k] *= scale;
                // Guard point for interpolating past the last sample, copied after scaling so that
                // it matches.
                table[size] = table[0];
            }
        }
    }
}

const SynthDesigner::Tables& SynthDesigner::Tables::get()
{
    // Thread-safe one-time construction; a throwing construction is tried again next call.
    static const Tables* const tables = new Tables();
    // The tables are never deleted, so the reference stays valid until the process ends.
    return *tables;
}

// Interpolates between samples, then frames, then levels. The phase is not wrapped here and must
// already lie in 0..1.
float SynthDesigner::Tables::read (int bank, float position, float phase, float increment) const noexcept
{
    const float pos = std::clamp (position, 0.0f, 1.0f) * 7.0f;
    const int f0 = (int) pos;
    // Position 1 gives f0 = 7 and f1 = 7, staying inside the frames.
    const int f1 = std::min (f0, 6) + 1;
    const float ff = pos - (float) f0;
    const float x = phase * (float) size;
    // A phase of exactly 1 uses the last segment with fx = 1 and so lands on the guard point.
    const int i = std::min ((int) x, size - 1);
    const float fx = x - (float) i;

    const auto& frames = samples[bank];
    const auto value = [&] (int L) noexcept
    {
        const float* a = frames[f0][L];
        const float s0 = a[i] + (a[i + 1] - a[i]) * fx;
        // At a whole frame the blend adds exactly 0: skip the second frame's fetches.
        if (ff == 0.0f)
            return s0;
        const float* b = frames[f1][L];
        const float s1 = b[i] + (b[i + 1] - b[i]) * fx;
        return s0 + (s1 - s0) * ff;
    };

    if (2.0f * increment > 0.45f)
        return value (0);
    int h = 6;
    for (int level = 1; level < 6; ++level)
    {
        // Stops at the first level whose richer neighbour would pass the limit.
        if ((float) partials[level + 1] * increment > 0.45f)
        {
            h = level;
            break;
        }
    }
    // Crossfade by headroom: u is 0 when the top partial of level h sits at 0.45 and 1 when it is
    // an octave lower. With the limit at 1.25 times that partial, u = 0.25 mixes a quarter of
    // level h with three quarters of the level below. The floor on increment avoids dividing by
    // zero.
    const float u = std::clamp (0.45f / std::max (increment, 0.000001f) / (float) partials[h] - 1.0f, 0.0f, 1.0f);
    if (u >= 0.99999f)
        return value (h);
    return u * value (h) + (1.0f - u) * value (h - 1);
}

float SynthDesigner::Tables::sine (float phase) const noexcept
{
    // Wraps for itself, so callers may pass sums and differences of phases: -0.25 reads at 0.75.
    const float x = (phase - std::floor (phase)) * (float) size;
    const int i = std::min ((int) x, size - 1);
    // Frame 0 of bank 5 has D = 0, which leaves only the fundamental. Its peak is 1, so the build
    // scaled it by 0.95 and the division below restores full amplitude.
    const float* t = samples[5][0][0];
    return (t[i] + (t[i + 1] - t[i]) * (x - (float) i)) / 0.95f;
}
