// Circular delay line with one write index and fractional reads behind it.
#pragma once

#include "engine/FxMath.h"

#include <cmath>
#include <vector>

class DelayLine
{
public:
    // Zero-filled line of `length` samples (at least 2). The only allocation.
    void allocate (int length);
    void clear() noexcept;

    bool isEmpty() const noexcept { return buffer.empty(); }
    int size() const noexcept { return length; }

    // A read position: the two neighbouring samples and the weight of the older one. Lines of
    // the same length written in step share their taps, so a stereo pair computes one.
    struct Tap
    {
        int newer = 0;
        int older = 0;
        float fraction = 0.0f;
    };

    // `delay` samples behind the write index. Any delay wraps into the line, so a read never
    // leaves it.
    Tap tap (float delay) const noexcept
    {
        if (! (delay >= 0.0f && delay < maxFastDelay))
            return wrappedTap (delay);

        // Split before subtracting from the index, so the fraction keeps full precision.
        const int whole = (int) delay;
        int newer = index - whole;
        if (newer < 0)
            newer += length;
        return { newer, newer == 0 ? length - 1 : newer - 1, delay - (float) whole };
    }

    // Linear interpolation between the tap's two samples.
    float read (const Tap& t) const noexcept
    {
        const float b = buffer[(size_t) t.newer];
        return b + (buffer[(size_t) t.older] - b) * t.fraction;
    }

    float read (float delay) const noexcept { return read (tap (delay)); }

    void write (float x) noexcept { buffer[(size_t) index] = x; }
    void advance() noexcept { index = index + 1 == length ? 0 : index + 1; }

    // All-pass on the line: v = buf - a x is passed on, a v + x is stored.
    float allpass (float x, float a) noexcept
    {
        const float v = buffer[(size_t) index] - a * x;
        buffer[(size_t) index] = FxMath::flush (a * v + x);
        advance();
        return v;
    }

    // Position `delay` samples behind `index`, wrapped into [0, length); 0 for NaN.
    static double wrapPosition (int index, float delay, int length) noexcept;

private:
    Tap wrappedTap (float delay) const noexcept;

    std::vector<float> buffer;
    int length = 0;
    int index = 0;
    float maxFastDelay = 0.0f;  // delays below it need no modulo
};
