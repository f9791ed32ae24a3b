// Circular delay line with one write index and fractional reads behind it.
#pragma once

#include "engine/FxMath.h"
#include "engine/Vector4.h"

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
    Tap tap (float delay) const noexcept { return tapAt (index, length, maxFastDelay, delay); }

    // The same for any index of a line of `length` samples.
    static Tap tapAt (int index, int length, float maxFastDelay, float delay) noexcept
    {
        if (! (delay >= 0.0f && delay < maxFastDelay))
            return wrappedTap (index, length, delay);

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

    // The samples and the write index, for loops that take a stretch of samples at once, and
    // `count` advances in one (count <= length).
    float* data() noexcept { return buffer.data(); }
    int writeIndex() const noexcept { return index; }
    void advance (int count) noexcept { index = index + count >= length ? index + count - length : index + count; }

    // Puts the write index at `at` (0 <= at < length), for loops that kept it moving themselves.
    void setWriteIndex (int at) noexcept { index = at; }

    // All-pass on the line: v = buf - a x is passed on, a v + x is stored.
    float allpass (float x, float a) noexcept
    {
        const float v = buffer[(size_t) index] - a * x;
        buffer[(size_t) index] = FxMath::flush (a * v + x);
        advance();
        return v;
    }

    // The all-pass of two lines at once, the first in lane 0 and the second in lane 1.
    static Float4 allpassPair (DelayLine& first, DelayLine& second, Float4 x, float a) noexcept
    {
        const Float4 stored { first.buffer[(size_t) first.index], second.buffer[(size_t) second.index], 0.0f, 0.0f };
        const Float4 v = stored - a * x;
        const Float4 next = Vector4::flush (a * v + x);
        first.buffer[(size_t) first.index] = next[0];
        second.buffer[(size_t) second.index] = next[1];
        first.advance();
        second.advance();
        return v;
    }

    // Position `delay` samples behind `index`, wrapped into [0, length); 0 for NaN.
    static double wrapPosition (int index, float delay, int length) noexcept;

private:
    static Tap wrappedTap (int index, int length, float delay) noexcept;
    friend class StereoDelayLine;

    std::vector<float> buffer;
    int length = 0;
    int index = 0;
    float maxFastDelay = 0.0f;  // delays below it need no modulo
};

// Two delay lines of one length, written and read in step and stored as left/right pairs:
// one tap reads both sides with two loads, and the pair rides in lanes 0 and 1 of a vector.
class StereoDelayLine
{
public:
    // Zero-filled pairs, `length` of them (at least 2). The only allocation.
    void allocate (int length);

    bool isEmpty() const noexcept { return buffer.empty(); }
    int size() const noexcept { return length; }

    DelayLine::Tap tap (float delay) const noexcept { return DelayLine::tapAt (index, length, maxFastDelay, delay); }

    // Both sides at the tap, linearly interpolated, in lanes 0 and 1.
    Float4 read (const DelayLine::Tap& t) const noexcept
    {
        const Float4 b = Vector4::loadPair (buffer.data() + 2 * t.newer);
        const Float4 o = Vector4::loadPair (buffer.data() + 2 * t.older);
        return b + (o - b) * t.fraction;
    }

    // Four taps at once, lane i the tap of `delays[i]`, each exactly what tap() gives.
    struct Taps
    {
        Int4 newer, older;
        Float4 fraction;
    };

    Taps taps (Float4 delays) const noexcept
    {
        const Int4 fast = (delays >= 0.0f) & (delays < maxFastDelay);
        if ((fast[0] & fast[1] & fast[2] & fast[3]) == 0)
        {
            Taps t;
            for (int lane = 0; lane < 4; ++lane)
            {
                const auto one = tap (delays[lane]);
                t.newer[lane] = one.newer;
                t.older[lane] = one.older;
                t.fraction[lane] = one.fraction;
            }
            return t;
        }
        const Int4 whole = __builtin_convertvector (delays, Int4);
        Int4 newer = index - whole;
        newer += (newer < 0) & length;
        Int4 older = newer - 1;
        older += (older < 0) & length;
        return { newer, older, delays - __builtin_convertvector (whole, Float4) };
    }

    // The pairs of taps `a` and `b`, each linearly interpolated: a's sides in lanes 0 and 1,
    // b's in lanes 2 and 3.
    Float4 readTwo (const Taps& t, int a, int b) const noexcept
    {
        const float* data = buffer.data();
        const Float4 newer { data[2 * t.newer[a]], data[2 * t.newer[a] + 1], data[2 * t.newer[b]], data[2 * t.newer[b] + 1] };
        const Float4 older { data[2 * t.older[a]], data[2 * t.older[a] + 1], data[2 * t.older[b]], data[2 * t.older[b] + 1] };
        const Float4 fraction { t.fraction[a], t.fraction[a], t.fraction[b], t.fraction[b] };
        return newer + (older - newer) * fraction;
    }

    // Lanes 0 and 1 at the write index.
    void write (Float4 x) noexcept { Vector4::storePair (buffer.data() + 2 * index, x); }
    void advance() noexcept { index = index + 1 == length ? 0 : index + 1; }

    // The pairs (left, right, left, ...) and the write index, for loops that take a stretch
    // of samples at once, and `count` advances in one (count <= length).
    float* data() noexcept { return buffer.data(); }
    int writeIndex() const noexcept { return index; }
    void advance (int count) noexcept { index = index + count >= length ? index + count - length : index + count; }
    void setWriteIndex (int at) noexcept { index = at; }

private:
    std::vector<float> buffer;
    int length = 0;
    int index = 0;
    float maxFastDelay = 0.0f;
};
