/*
 * Sizes and clears the rings, and resolves by modulo the delays that the inline tap's fast range
 * turns away.
 */
#include "engine/DelayLine.h"

#include <algorithm>

void DelayLine::allocate (int newLength)
{
    // With two samples at least, a tap's newer and older neighbours are different slots.
    length = std::max (newLength, 2);
    buffer.assign ((size_t) length, 0.0f);
    index = 0;
    maxFastDelay = (float) (length - 1);
}

void DelayLine::clear() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    index = 0;
}

double DelayLine::wrapPosition (int index, float delay, int length) noexcept
{
    double position = std::fmod ((double) index - (double) delay, (double) length);
    if (position < 0.0)
        position += length;
    // NaN, or a tiny negative remainder that rounded up to the length.
    return position >= 0.0 && position < length ? position : 0.0;
}

DelayLine::Tap DelayLine::wrappedTap (int index, int length, float delay) noexcept
{
    // Length 8, index 1, delay 9.5: the remainder -0.5 wraps to 7.5, giving older 7, newer 0,
    // fraction 0.5.
    const double position = wrapPosition (index, delay, length);
    const int older = (int) position;
    return { older + 1 == length ? 0 : older + 1, older, 1.0f - (float) (position - older) };
}

void StereoDelayLine::allocate (int newLength)
{
    length = std::max (newLength, 2);
    // Length counts left/right pairs, hence twice the floats.
    buffer.assign ((size_t) length * 2, 0.0f);
    index = 0;
    maxFastDelay = (float) (length - 1);
}
