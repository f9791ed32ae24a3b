// Circular delay line with one write index and fractional reads behind it.
#pragma once

#include "engine/FxMath.h"

#include <cmath>
#include <vector>

class DelayLine
{
public:
    // Zero-filled line of `length` samples (at least 1). The only allocation.
    void allocate (int length);
    void clear() noexcept;

    bool isEmpty() const noexcept { return buffer.empty(); }
    int size() const noexcept { return length; }

    // The sample `delay` samples behind the write index, interpolated linearly between the
    // two neighbouring samples. Any delay wraps into the line, so a read never leaves it.
    float read (float delay) const noexcept
    {
        if (! (delay >= 0.0f && delay < maxFastDelay))
            return readWrapped (delay);

        // Split before subtracting from the index, so the fraction keeps full precision.
        const int whole = (int) delay;
        const float fraction = delay - (float) whole;
        int newer = index - whole;
        if (newer < 0)
            newer += length;
        const int older = newer == 0 ? length - 1 : newer - 1;
        const float b = buffer[(size_t) newer];
        return b + (buffer[(size_t) older] - b) * fraction;
    }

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
    float readWrapped (float delay) const noexcept;

    std::vector<float> buffer;
    int length = 0;
    float maxFastDelay = 0.0f;  // delays below it need no modulo
    int index = 0;
};
