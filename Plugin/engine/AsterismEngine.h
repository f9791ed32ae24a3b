// Collision instrument: particles bouncing inside a rotating polygon of walls.
#pragma once

#include <array>

class AsterismEngine
{
public:
    static constexpr int maxOutlinePoints = 64;

    // A custom collision outline in field coordinates (centre at the origin); count 0 means none.
    // Only the first `count` corners are used.
    struct Outline
    {
        std::array<std::array<float, 2>, maxOutlinePoints> points {};
        int count = 0;

        // True when the outline can be used as walls: 3 to 64 finite corners within 1.25 of the
        // centre, no edge shorter than 0.008, no two non-adjacent edges touching or crossing and
        // an area of at least 0.02. On success the corners run counter-clockwise (reversed when
        // needed), so every edge's outward normal points to its right; on failure nothing changes.
        bool validate() noexcept;
    };
};
