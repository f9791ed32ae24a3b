#include "engine/DelayLine.h"

#include <algorithm>

void DelayLine::allocate (int newLength)
{
    length = std::max (newLength, 1);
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

float DelayLine::readWrapped (float delay) const noexcept
{
    const double position = wrapPosition (index, delay, length);
    const int i0 = (int) position;
    const int i1 = i0 + 1 == length ? 0 : i0 + 1;
    const float fraction = (float) (position - i0);
    const float a = buffer[(size_t) i0];
    return a + (buffer[(size_t) i1] - a) * fraction;
}
