// Test signals and measurements shared by the engine tests.
#pragma once

#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

struct SignalProbe
{
    static constexpr double pi = 3.14159265358979323846;

    // Deterministic white noise in [-amplitude, amplitude).
    struct Noise
    {
        uint32_t state = 12345;
        float amplitude = 1.0f;
        float next()
        {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            return ((float) (state >> 8) * (1.0f / 16777216.0f) * 2.0f - 1.0f) * amplitude;
        }
    };

    // Complex amplitude of `x` at `frequency` (quadrature demodulation over whole cycles),
    // relative to a unit sine starting at phase 0 of sample `startIndex`.
    static std::complex<double> phasorOf (const std::vector<float>& x, double frequency, double sampleRate,
                                          size_t startIndex)
    {
        const double cycles = std::floor ((double) (x.size() - startIndex) * frequency / sampleRate);
        const size_t count = (size_t) std::llround (cycles * sampleRate / frequency);
        std::complex<double> sum;
        for (size_t n = 0; n < count; ++n)
        {
            const double angle = 2.0 * pi * frequency * (double) (startIndex + n) / sampleRate;
            sum += (double) x[startIndex + n] * std::complex<double> (std::sin (angle), std::cos (angle));
        }
        // A sine of amplitude a and phase p gives a (cos p + j sin p) x count / 2.
        return sum * (2.0 / (double) count);
    }

    // Energy of `x` in whole-hertz bins from `low` to `high` Hz, over the one second that
    // starts at `startIndex` (bins one hertz apart are orthogonal over a second).
    static double bandEnergy (const std::vector<float>& x, int low, int high, double sampleRate, size_t startIndex)
    {
        const std::vector<float> second (x.begin() + (long) startIndex, x.begin() + (long) startIndex + (long) sampleRate);
        double sum = 0.0;
        for (int f = low; f <= high; ++f)
            sum += std::norm (phasorOf (second, (double) f, sampleRate, 0));
        return sum;
    }

    static double dB (double gain) { return 20.0 * std::log10 (std::max (gain, 1.0e-30)); }

    static double rms (const std::vector<float>& x, size_t from, size_t to)
    {
        double sum = 0.0;
        for (size_t i = from; i < to; ++i)
            sum += (double) x[i] * x[i];
        return std::sqrt (sum / (double) std::max<size_t> (to - from, 1));
    }
};
