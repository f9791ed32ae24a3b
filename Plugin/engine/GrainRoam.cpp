#include "engine/GrainRoam.h"

#include <algorithm>
#include <cmath>

float GrainRoam::roam (double roamPhase, int mode, float range) noexcept
{
    const double g = roamPhase - std::floor (roamPhase);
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
