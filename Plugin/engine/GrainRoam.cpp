#include "engine/GrainRoam.h"

#include <algorithm>
#include <cmath>

double GrainRoam::increment (float speed, float roamSpeed, float elastic, double sampleRate) noexcept
{
    return (double) speed * roamSpeed * (1.0 - 0.95 * elastic) / sampleRate;
}

void GrainRoam::advance (double& roamClock, double& roamPhase, double increment, float hold) noexcept
{
    roamClock += increment;
    if (! (hold > 0.0f && std::sin (19.1 * roamClock) > 1.0 - hold))
        roamPhase += increment;
}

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

float GrainRoam::jump (double roamClock, float chaos, float jump) noexcept
{
    if (jump <= 0.0f)
        return 0.0f;
    return (float) std::sin (std::floor (roamClock * (30.0 + 40.0 * chaos)) * 8.13) * jump * 0.4f;
}

float GrainRoam::target (float position, float roam, float wander, float jump, float energy) noexcept
{
    return std::clamp (std::clamp (position + roam + wander + jump, 0.0f, 1.0f) + 0.2f * energy, 0.0f, 1.0f);
}

float GrainRoam::scrubPoint (float scrubTarget, float trimStart, float trimEnd) noexcept
{
    return std::clamp ((scrubTarget - trimStart) / (trimEnd - trimStart), 0.0f, 1.0f);
}
