#pragma once

#include "engine/AsterismEngine.h"

#include <array>
#include <cmath>
#include <vector>

// Outlines for the collision field's tests: from a point list, or a regular polygon.
namespace outline_fixtures
{
using Outline = AsterismEngine::Outline;
using Points = std::vector<std::array<float, 2>>;

inline Outline outlineOf (const Points& points)
{
    Outline outline;
    outline.count = (int) points.size();
    for (size_t i = 0; i < points.size(); ++i)
        outline.points[i] = points[i];
    return outline;
}

inline Points regular (int n, float radius)
{
    Points points;
    for (int i = 0; i < n; ++i)
    {
        const double angle = 2.0 * 3.14159265358979323846 * i / n;
        points.push_back ({ (float) (radius * std::cos (angle)), (float) (radius * std::sin (angle)) });
    }
    return points;
}
} // namespace outline_fixtures
