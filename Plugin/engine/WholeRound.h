// std::round of a float without the library call, every bit the same: halves away from zero,
// the sign kept (-0.3 gives -0), and from 2^23 on every float is whole already (infinities and
// NaN come back as they are). The drums' wear takes one every held sample.
#pragma once

#include <cmath>
#include <cstdint>

namespace WholeRound
{
inline float nearest (float x) noexcept
{
    const float magnitude = std::abs (x);
    if (! (magnitude < 8388608.0f))
        return x;
    float whole = (float) (int32_t) magnitude;
    if (magnitude - whole >= 0.5f)
        whole += 1.0f;
    return std::copysign (whole, x);
}
}
