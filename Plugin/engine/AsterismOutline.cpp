// Validation of a custom collision outline. Single precision throughout, so the interface, the
// state restore and the audio thread agree on which outlines pass.
#include "engine/AsterismEngine.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float maxRadius = 1.25f;
constexpr float minEdge = 0.008f;
constexpr float minTwiceArea = 0.04f;

struct Point
{
    float x, y;
};

float cross (Point a, Point b) noexcept
{
    return a.x * b.y - a.y * b.x;
}

Point minus (Point a, Point b) noexcept
{
    return { a.x - b.x, a.y - b.y };
}

// Touching, collinear overlap and crossing all count as meeting.
bool edgesMeet (Point p, Point q, Point r, Point s) noexcept
{
    if (std::max (p.x, q.x) < std::min (r.x, s.x) || std::max (r.x, s.x) < std::min (p.x, q.x)
        || std::max (p.y, q.y) < std::min (r.y, s.y) || std::max (r.y, s.y) < std::min (p.y, q.y))
        return false;

    const Point pq = minus (q, p), rs = minus (s, r);
    return cross (pq, minus (r, p)) * cross (pq, minus (s, p)) <= 0.0f
        && cross (rs, minus (p, r)) * cross (rs, minus (q, r)) <= 0.0f;
}
}

bool AsterismEngine::Outline::validate() noexcept
{
    const int n = count;
    if (n < 3 || n > maxOutlinePoints)
        return false;

    const auto corner = [this] (int i) { return Point { points[(size_t) i][0], points[(size_t) i][1] }; };
    const auto next = [n] (int i) { return i + 1 == n ? 0 : i + 1; };

    float twiceArea = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        const Point p = corner (i), q = corner (next (i));
        if (! std::isfinite (p.x) || ! std::isfinite (p.y))
            return false;
        if (std::sqrt (p.x * p.x + p.y * p.y) > maxRadius)
            return false;
        const Point edge = minus (q, p);
        if (std::sqrt (edge.x * edge.x + edge.y * edge.y) < minEdge)
            return false;

        // Edges that share a corner with this one are skipped: they always touch.
        for (int j = i + 2; j < n; ++j)
        {
            if (i == 0 && j == n - 1)
                continue;
            if (edgesMeet (p, q, corner (j), corner (next (j))))
                return false;
        }
        twiceArea += cross (p, q);
    }

    if (std::abs (twiceArea) < minTwiceArea)
        return false;
    if (twiceArea < 0.0f)
        std::reverse (points.begin(), points.begin() + n);
    return true;
}
