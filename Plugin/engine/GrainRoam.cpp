#include "engine/GrainRoam.h"

#include <algorithm>

float GrainRoam::scrubPoint (float scrubTarget, float trimStart, float trimEnd) noexcept
{
    return std::clamp ((scrubTarget - trimStart) / (trimEnd - trimStart), 0.0f, 1.0f);
}
