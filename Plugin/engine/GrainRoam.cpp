#include "engine/GrainRoam.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
// std::floor without the library call (the callback takes a roam every sample). Below 2^52 in
// magnitude a double's truncation fits an integer and is exact; from there on it has no
// fraction. Only a -0 comes out as +0, and the wrap below gives the same shape for either.
double floorOf (double x) noexcept
{
    if (! (std::abs (x) < 4503599627370496.0))
        return std::floor (x);
    const auto truncated = (double) (int64_t) x;
    return truncated > x ? truncated - 1.0 : truncated;
}
}

float GrainRoam::roam (double roamPhase, int mode, float range) noexcept
{
    const double g = roamPhase - floorOf (roamPhase);
    const double shape = mode == 0 ? g : (mode == 1 ? 1.0 - g : 1.0 - std::abs (2.0 * g - 1.0));
    return (float) (shape - 0.5) * range;
}

float GrainRoam::wander (double roamClock, float amount) noexcept
{
    return (float) std::sin (7.31 * roamClock) * amount * 0.15f;
}

float GrainRoam::scrubPoint (float scrubTarget, float trimStart, float trimEnd) noexcept
{
    return std::clamp ((scrubTarget - trimStart) / (trimEnd - trimStart), 0.0f, 1.0f);
}
